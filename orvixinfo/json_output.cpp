/*
 * Builds orvixinfo's JSON document from the boards read, the built-in image set and the exit
 * status. json_document turns each BoardInfo into one object through board_json, which calls a
 * helper for each part. A part that was not read becomes null instead of being left out, so every
 * board object has the same keys. Versions appear both as their text and as the numbers that
 * version_numbers finds in that text.
 */
#include "orvixinfo/json_output.h"

#include <nlohmann/json.hpp>

#include "diag/error_text.h"
#include "orvixinfo/describe.h"
#include "orvixinfo/program_version.h"
#include "updater/package.h"

namespace orvixinfo {
namespace {

using Json = nlohmann::ordered_json;

// A version as text and as its numbers.
Json version_json(const std::string& text) {
  // For example, "1.2.3" gives {"text":"1.2.3","numbers":[1,2,3]}, and a text without digits gives
  // an empty numbers array.
  return Json{{"text", text}, {"numbers", version_numbers(text)}};
}

Json version_json(const orvixup::VersionFields& version) { return version_json(version.text()); }

template <typename T>
Json or_null(const std::optional<T>& value) {
  // Turns an unset optional into JSON null, so an absent value keeps its key.
  return value ? Json(*value) : Json(nullptr);
}

Json region_json(const orvixup::FlashModule& module) {
  const int region = module.region();
  // A negative region number is written as null, and beta is filled in only when bit 0 of flags is
  // set.
  return Json{{"region", region >= 0 ? Json(region) : Json(nullptr)},
              {"module", module.name},
              {"version", version_json(module.version)},
              {"beta", (module.flags & 1) != 0 ? Json(module.beta) : Json(nullptr)},
              {"date", or_null(iso_date_time(module.date, module.time))},
              {"label", module.comment}};
}

Json regions_json(const BoardInfo& board) {
  // Null, not an empty array, when the flash contents were never read. An empty array means they
  // were read and held no flash region.
  if (!board.contents) return nullptr;
  Json regions = Json::array();
  for (const orvixup::FlashModule& module : board.contents->modules)
    if (module.is_flash_region()) regions.push_back(region_json(module));
  return regions;
}

Json firmware_json(const std::optional<FirmwareInfo>& firmware) {
  // Both firmware codes are written as numbers, and only the check's code also gets its error
  // text.
  if (!firmware) return nullptr;
  return Json{{"current", version_json(firmware->current)},
              {"recommended", version_json(firmware->recommended)},
              {"status", firmware->version_status},
              {"check", Json{{"status", firmware->check_status},
                             {"error", kx::error_text(firmware->check_status)},
                             {"message", firmware->check_message}}}};
}

Json verdict_json(const std::optional<orvixup::Verdict>& verdict) {
  if (!verdict) return nullptr;
  const auto& refusal = verdict->refusal;
  // reason prefers the refusal's joined lines. Without a refusal it falls back to the verdict's
  // finding, and an empty finding gives null.
  return Json{{"state", orvixup::verdict_name(verdict->kind)},
              {"regions", verdict->regions},
              {"check", refusal ? Json(orvixup::check_name(refusal->check)) : Json(nullptr)},
              {"reason", refusal                     ? Json(refusal_reason(*refusal))
                         : !verdict->finding.empty() ? Json(verdict->finding)
                                                     : Json(nullptr)}};
}

Json region_verify_json(const RegionVerify& region) {
  const bool differs = region.result == RegionCheck::differs;
  const bool unread = region.result == RegionCheck::unread;
  // differing_words and first_offset are set only for a differing region, and error only for an
  // unread one. For any other result they are null.
  return Json{{"region", region.region},
              {"label", or_null(region.label)},
              {"result", region_check_name(region.result)},
              {"differing_words", differs ? Json(region.differing_words) : Json(nullptr)},
              {"first_offset", differs ? or_null(region.first_offset) : Json(nullptr)},
              {"error", unread ? Json{{"code", region.code}, {"text", kx::error_text(region.code)}}
                               : Json(nullptr)}};
}

Json verify_json(const std::optional<BoardVerify>& verify) {
  if (!verify) return nullptr;
  Json regions = Json::array();
  for (const RegionVerify& region : verify->regions) regions.push_back(region_verify_json(region));
  // state comes from verify_state, so one differing region makes the board "differs" even when
  // other regions are unread.
  return Json{{"state", verify_state(*verify)}, {"regions", regions}};
}

Json error_json(const std::optional<InventoryError>& error) {
  if (!error) return nullptr;
  return Json{{"code", error->code},
              {"text", kx::error_text(error->code)},
              {"during", error->during},
              {"unanswered", error->unanswered}};
}

Json board_json(const BoardInfo& board) {
  const auto& facts = board.facts;
  const auto cpld = board.cpld_version();
  // Every key is present for every board. The keys built from facts stay null until the facts were
  // read, and for a board that is not an Orvix board they are never read.
  return Json{
      {"index", board.index},
      {"device_type", Json{{"code", board.device_type}, {"name", board.type_name}}},
      {"serial_number", or_null(board.serial)},
      {"orvix", board.is_orvix()},
      {"driver_version", facts ? version_json(orvixup::from_driver_word(
                                     static_cast<std::uint32_t>(facts->driver_version)))
                               : Json(nullptr)},
      {"cpld_version", cpld ? version_json(*cpld) : Json(nullptr)},
      {"chip_word", facts ? Json(facts->chip_pair) : Json(nullptr)},
      {"chip_pair", facts ? Json(chip_pair_text(facts->chip_pair)) : Json(nullptr)},
      {"variant_bits", facts ? Json(facts->card_options) : Json(nullptr)},
      {"flash_size", facts ? Json(facts->flash_size) : Json(nullptr)},
      {"regions", regions_json(board)},
      {"firmware", firmware_json(board.firmware)},
      {"verdict", verdict_json(board.verdict)},
      {"error", error_json(board.error)},
      {"verify", verify_json(board.verify)},
  };
}

Json image_set_json(const orvixup::ImageSet& set) {
  Json regions = Json::array();
  // One entry per built-in image, pairing the plan's region number with the image set's label at
  // the same index k.
  for (int k = 0; k < orvix::images::kImageCount; ++k)
    regions.push_back(Json{{"region", orvixup::kRegionPlan[k].region}, {"label", set.labels[k]}});
  return Json{{"text", orvix::images::kPackageVersionText},
              {"version", version_json(orvixup::kPackageVersion)},
              {"regions", regions}};
}

}  // namespace

std::string json_document(const std::vector<BoardInfo>& boards, const orvixup::ImageSet& set,
                          ExitStatus status) {
  Json board_list = Json::array();
  for (const BoardInfo& board : boards) board_list.push_back(board_json(board));
  const Json document{
      {"schema", kJsonSchema},
      {"program",
       Json{{"name", "orvixinfo"}, {"version", kProgramVersion}, {"library", library_version()}}},
      {"image_set", image_set_json(set)},
      {"boards", board_list},
      {"status", Json{{"code", static_cast<int>(status)}, {"name", status_name(status)}}},
  };
  // Texts from a board may hold bytes that are not UTF-8; they are replaced
  // rather than ending the output with an exception.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvixinfo
