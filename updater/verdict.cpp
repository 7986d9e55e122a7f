/*
 * Decides, without writing, whether a board is refused, up to date or has regions to upgrade. The
 * checks run in a fixed order and stop at the first refusal. Otherwise each row of kRegionPlan is
 * compared with the module the flash report gives for its region.
 */
#include "updater/verdict.h"

#include <cstdint>

#include "updater/package.h"

namespace orvixup {
namespace {

struct VerdictName {
  VerdictKind kind;
  const char* name;
};

constexpr VerdictName kVerdictNames[] = {
    {VerdictKind::up_to_date, "up to date"},
    {VerdictKind::upgrade_available, "upgrade available"},
    {VerdictKind::refused, "refused"},
    {VerdictKind::upgrade_failed, "upgrade failed"},
};

const FlashModule* region_module(const FlashContents& contents, int region) {
  for (const FlashModule& module : contents.modules)
    if (module.region() == region) return &module;
  return nullptr;
}

}  // namespace

const char* verdict_name(VerdictKind kind) {
  for (const VerdictName& row : kVerdictNames)
    if (row.kind == kind) return row.name;
  // A kind missing from the table gets "unknown".
  return "unknown";
}

bool region_holds_image(const FlashContents& contents, const ImageSet& set, int k) {
  const FlashModule* module = region_module(contents, kRegionPlan[k].region);
  // A region absent from the report, or with another label or version, counts as not holding its
  // image.
  return module != nullptr && module->comment == set.labels[k] &&
         module->version == kPackageVersion;
}

Verdict judge_board(const BoardFacts& facts, const ImageSet& set, const FlashContents& contents) {
  Verdict verdict;
  // The upgrade's order: driver, variant, chip pair, images, then the rules
  // of the flash report.
  verdict.refusal = check_driver(facts.driver_version);
  if (!verdict.refusal) verdict.refusal = check_variant(facts.card_options);
  if (!verdict.refusal) verdict.refusal = check_chip_pair(facts.chip_pair);
  if (!verdict.refusal) verdict.refusal = check_images(set);
  // The flash report's own refusal is taken only when every earlier check passed.
  if (!verdict.refusal) verdict.refusal = contents.refusal;
  // A refused verdict keeps its default kind, refused, and an empty region list.
  if (verdict.refusal) return verdict;

  for (int k = 0; k < orvix::images::kImageCount; ++k)
    if (!region_holds_image(contents, set, k)) verdict.regions.push_back(kRegionPlan[k].region);
  verdict.kind = verdict.regions.empty() ? VerdictKind::up_to_date : VerdictKind::upgrade_available;
  return verdict;
}

}  // namespace orvixup
