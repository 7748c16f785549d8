/*
 * Locates a bottle in three INI stores by section name: the sea (the published file), the
 * recommended store and the review queue. AuthorIn is the shared lookup, and it fills `name` only
 * while `name` is still empty, so the first store searched decides the spelling callers see.
 * TakeOutOfSea deletes the bottle's sections and keeps the author's latest-published entry in
 * step. To do that, it picks the newest remaining bottle through ThrowSeconds, which turns stored
 * time text into comparable seconds.
 */
#include "bottles/bottle_places.h"

#include "bottles/bottle_store.h"
#include "bottles/sea_index.h"
#include "store/date_time_text.h"
#include "store/http_date.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {
namespace {

// A missing section and a section with no author key both give nullopt, and both leave `name`
// unchanged.
std::optional<std::string> AuthorIn(std::string_view file, std::string_view number,
                                    std::string& name) {
  auto store = IniStore::Document(file);
  const std::optional<IniDocument::SectionView> section = store->FindSection(number);
  if (!section) return std::nullopt;
  const std::optional<std::string_view> author = section->Find(kBottleAuthorKey);
  if (!author) return std::nullopt;
  // Because only an empty `name` is written, the sea's spelling wins in FindBottle, then the
  // recommended store's, then the queue's.
  if (name.empty()) name = std::string(section->Name());
  return std::string(*author);
}

// The author's bottle in the sea with the newest throw time; nullopt when none is left.
std::optional<std::string> NewestPublished(const std::string& author) {
  auto sea = IniStore::Document(kPublishedFile);
  std::optional<std::string> newest;
  std::optional<std::int64_t> newest_time;
  for (const IniDocument::SectionView& section : sea->Sections()) {
    // A missing author key compares unequal to `author`, so such sections are skipped along with
    // the counter section.
    if (!IsBottleNumber(section.Name()) || section.Find(kBottleAuthorKey) != author) continue;
    const std::optional<std::int64_t> time =
        ThrowSeconds(section.Find(kBottleThrownAtKey).value_or(""));
    // The first candidate is always taken. A later one replaces it when it has a parseable time
    // that is at least the kept time, or when the kept one has none. For example, A (no time), B
    // (10:00), C (10:00) gives C.
    if (!newest || (time && (!newest_time || *time >= *newest_time))) {
      newest = std::string(section.Name());
      newest_time = time;
    }
  }
  return newest;
}

}  // namespace

bool IsBottleNumber(std::string_view number) {
  // The counter section is matched regardless of letter case, so no spelling of it is treated as a
  // bottle.
  return !number.empty() && !gbk::EqualsIgnoringCase(number, kBottleCountSection);
}

BottlePlaces FindBottle(std::string_view number) {
  BottlePlaces places;
  if (!IsBottleNumber(number)) return places;
  // The order sea, recommended, queue decides which store's spelling goes into `name`.
  places.published = AuthorIn(kPublishedFile, number, places.name);
  places.recommended = AuthorIn(kRecommendedFile, number, places.name);
  places.queued = AuthorIn(kReviewQueueFile, number, places.name);
  return places;
}

std::optional<std::string> SeaOrRecommendedAuthor(std::string_view number, std::string& name) {
  if (!IsBottleNumber(number)) return std::nullopt;
  // A bottle found in the sea ends the search; the recommended store is not read.
  if (auto author = AuthorIn(kPublishedFile, number, name)) return author;
  return AuthorIn(kRecommendedFile, number, name);
}

std::optional<std::string> QueuedAuthor(std::string_view number, std::string& name) {
  if (!IsBottleNumber(number)) return std::nullopt;
  return AuthorIn(kReviewQueueFile, number, name);
}

std::optional<std::int64_t> ThrowSeconds(std::string_view stored) {
  // Text that does not parse, such as "错误1002", gives nullopt rather than 0.
  const std::optional<DateTime> moment = ParseDateTimeText(stored);
  if (!moment) return std::nullopt;
  CivilTime civil;
  civil.year = moment->year;
  civil.month = moment->month;
  civil.day = moment->day;
  civil.hour = moment->hour;
  civil.minute = moment->minute;
  civil.second = moment->second;
  return EpochFromCivil(civil);
}

void TakeOutOfSea(std::string_view number, const std::string& author) {
  if (!IsBottleNumber(number)) return;
  SeaChange sea_change;
  // Both deletes run whether or not the bottle is in each store.
  IniStore::DeleteSection(kPublishedFile, number);
  // Only the removal from the published file is passed to sea_change.
  sea_change.Removed(number);
  IniStore::DeleteSection(kRecommendedFile, number);
  const std::string latest =
      IniStore::ReadValue(kLatestPublishedFile, kLatestPublishedSection, author, "");
  // The latest entry is changed only when it names this bottle, compared without regard to case;
  // otherwise the author's latest stays as it was.
  if (latest.empty() || !gbk::EqualsIgnoringCase(latest, number)) return;
  // This runs after the section is deleted, so NewestPublished cannot pick the bottle that was
  // just removed.
  if (std::optional<std::string> newest = NewestPublished(author)) {
    IniStore::WriteValue(kLatestPublishedFile, kLatestPublishedSection, author, *newest);
  } else {
    // No bottle of the author remains in the sea, so the key is removed rather than left pointing
    // at a bottle that is gone.
    IniStore::DeleteKey(kLatestPublishedFile, kLatestPublishedSection, author);
  }
}

}  // namespace razi
