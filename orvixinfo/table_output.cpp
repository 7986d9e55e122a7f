/*
 * Renders the inventory as text for people. table_document writes the image set's version, then a
 * summary TextTable with one row per board, then a details block for every Orvix board and every
 * board with an error: firmware, a region table comparing flash contents with the image set, the
 * read-back table, the verdict line and the error. The region comparison goes through kRegionPlan,
 * which gives for each image of the set the region it is written to.
 */
#include "orvixinfo/table_output.h"

#include <cstdio>

#include "diag/error_text.h"
#include "orvixinfo/describe.h"
#include "orvixinfo/text_table.h"
#include "updater/package.h"

namespace orvixinfo {
namespace {

namespace img = orvix::images;

// Prints the unsigned bit pattern in lowercase hex with 0x, so a negative value shows as its
// unsigned form.
std::string hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// {1, 3} gives "1, 3"; an empty list gives "".
std::string region_list(const std::vector<int>& regions) {
  std::string text;
  for (int region : regions) text += (text.empty() ? "" : ", ") + std::to_string(region);
  return text;
}

// An error wins over any verdict; non-Orvix boards and boards without a verdict show "-". Regions
// are listed only for a verdict that is not up to date and has no refusal; a refusal instead adds
// its check's name in parentheses.
std::string verdict_cell(const BoardInfo& board) {
  if (board.error) return "error";
  if (!board.is_orvix() || !board.verdict) return "-";
  const orvixup::Verdict& verdict = *board.verdict;
  std::string cell = orvixup::verdict_name(verdict.kind);
  if (verdict.kind != orvixup::VerdictKind::up_to_date && !verdict.regions.empty() &&
      !verdict.refusal)
    cell += " (regions " + region_list(verdict.regions) + ")";
  if (verdict.refusal)
    cell += " (" + std::string(orvixup::check_name(verdict.refusal->check)) + ")";
  return cell;
}

// Nine columns; the header row sets the order that every board row below must follow.
std::string summary(const std::vector<BoardInfo>& boards) {
  TextTable table;
  table.add_row(
      {"Board", "Type", "Serial", "Driver", "CPLD", "Chips", "Variant", "Flash", "Verdict"});
  for (const BoardInfo& board : boards) {
    std::vector<std::string> row{std::to_string(board.index), board.type_name,
                                 board.serial ? std::to_string(*board.serial) : "-"};
    if (board.facts) {
      const auto& facts = *board.facts;
      const auto cpld = board.cpld_version();
      row.insert(
          row.end(),
          {orvixup::from_driver_word(static_cast<std::uint32_t>(facts.driver_version)).text(),
           cpld ? cpld->text() : "-", hex(facts.chip_pair) + " " + chip_pair_text(facts.chip_pair),
           hex(facts.card_options), std::to_string(facts.flash_size)});
    } else {
      // Five empty cells keep the verdict in the ninth column when the board's facts are unknown.
      row.insert(row.end(), 5, "");
    }
    row.push_back(verdict_cell(board));
    table.add_row(std::move(row));
  }
  return table.text();
}

// The package version followed by the label of image k, as the upgrade would write it.
std::string planned(const orvixup::ImageSet& set, int k) {
  return orvixup::kPackageVersion.text() + " " + set.labels[k];
}

// What the image set puts into `region`: "same" when the region holds it
// already, the package version and label it would write when it differs, ""
// for a region that the upgrade leaves alone.
std::string release_cell(const orvixup::FlashContents& contents, const orvixup::ImageSet& set,
                         int region) {
  // The first image that kRegionPlan puts into this region decides the cell.
  for (int k = 0; k < img::kImageCount; ++k)
    if (orvixup::kRegionPlan[k].region == region)
      return orvixup::region_holds_image(contents, set, k) ? "same" : planned(set, k);
  return "";
}

std::string regions(const orvixup::FlashContents& contents, const orvixup::ImageSet& set) {
  TextTable table;
  table.add_row({"Region", "Module", "Version", "Date", "Label", "This release"});
  bool reported[img::kImageCount] = {};
  for (const orvixup::FlashModule& module : contents.modules) {
    if (!module.is_flash_region()) continue;
    const int region = module.region();
    // Marks every image planned for this region as shown, so the loop below adds rows only for
    // planned regions the board did not list.
    for (int k = 0; k < img::kImageCount; ++k)
      if (orvixup::kRegionPlan[k].region == region) reported[k] = true;
    std::string date = iso_date_time(module.date, module.time).value_or("-");
    // The character after a ten-character date such as YYYY-MM-DD becomes a blank, separating date
    // and time.
    if (date.size() > 10) date[10] = ' ';
    std::string version = module.version.text();
    // When bit 0 of flags is set, " beta " and the beta number follow the version text.
    if ((module.flags & 1) != 0) version += " beta " + std::to_string(module.beta);
    table.add_row({region >= 0 ? std::to_string(region) : "-", module.name, version, date,
                   module.comment, release_cell(contents, set, region)});
  }
  // Each planned region the board did not report still gets a row, showing what the release would
  // write there.
  for (int k = 0; k < img::kImageCount; ++k)
    if (!reported[k])
      table.add_row({std::to_string(orvixup::kRegionPlan[k].region), "-", "-", "-",
                     "(not reported)", planned(set, k)});
  return table.text("  ");
}

// KX_OK prints "passed"; any other status prints the message, if any, then the numeric code and
// the library's error text for it.
std::string firmware(const FirmwareInfo& info) {
  std::string text =
      "  Firmware: current " + info.current + ", recommended " + info.recommended + "\n";
  text += "  Firmware check: ";
  if (info.check_status == KX_OK)
    text += "passed\n";
  else
    text += (info.check_message.empty() ? "" : info.check_message + " ") + "(" +
            std::to_string(info.check_status) + " '" + kx::error_text(info.check_status) + "')\n";
  return text;
}

// Only upgrade_available lists the differing regions; a refusal's reason and any finding are
// appended after it, each after a colon.
std::string verdict_line(const orvixup::Verdict& verdict) {
  std::string line = "  Verdict: ";
  line += orvixup::verdict_name(verdict.kind);
  if (verdict.kind == orvixup::VerdictKind::upgrade_available)
    line += ": regions " + region_list(verdict.regions) + " differ from the image set";
  if (verdict.refusal) line += ": " + refusal_reason(*verdict.refusal);
  if (!verdict.finding.empty()) line += ": " + verdict.finding;
  return line + "\n";
}

// Eight zero-padded hex digits, e.g. 0x00000400.
std::string hex_offset(std::uint32_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", offset);
  return text;
}

// What reading the region back found, in a few words.
std::string read_back_cell(const RegionVerify& region) {
  // "differs" adds the count of differing words and the first offset (0 when none is known);
  // "unread" adds the library code and its text.
  std::string cell = region_check_name(region.result);
  if (region.result == RegionCheck::differs)
    cell += ": " + std::to_string(region.differing_words) +
            (region.differing_words == 1 ? " word" : " words") + ", the first at offset " +
            hex_offset(region.first_offset.value_or(0));
  if (region.result == RegionCheck::unread)
    cell += ": " + std::to_string(region.code) + " '" + kx::error_text(region.code) + "'";
  return cell;
}

// The board's read-back state on one line, then one table row per region read.
std::string read_back(const BoardVerify& verify) {
  std::string text = "  Read-back: ";
  text += verify_state(verify);
  text += "\n";
  TextTable table;
  table.add_row({"Region", "Label", "Read back"});
  for (const RegionVerify& region : verify.regions)
    table.add_row({std::to_string(region.region), region.label.value_or("(not reported)"),
                   read_back_cell(region)});
  return text + table.text("  ");
}

// Each part appears only when the board has it, in the order firmware, regions, read-back,
// verdict, error.
std::string details(const BoardInfo& board, const orvixup::ImageSet& set) {
  std::string text = "\nBoard " + std::to_string(board.index) + ": " + board.type_name;
  if (board.serial) text += ", s/n " + std::to_string(*board.serial);
  text += "\n";
  if (board.firmware) text += firmware(*board.firmware);
  if (board.contents) text += regions(*board.contents, set);
  if (board.verify) text += read_back(*board.verify);
  if (board.verdict) text += verdict_line(*board.verdict);
  if (board.error) text += "  Error: " + error_line(*board.error) + "\n";
  return text;
}

}  // namespace

std::string table_document(const std::vector<BoardInfo>& boards, const orvixup::ImageSet& set) {
  std::string text = "Image set of this release: ";
  text += img::kPackageVersionText;
  text += "\n\n";
  // An empty list still names the image set before saying no board was found.
  if (boards.empty()) return text + "No board found.\n";
  text += summary(boards);
  for (const BoardInfo& board : boards)
    if (board.is_orvix() || board.error) text += details(board, set);
  return text;
}

}  // namespace orvixinfo
