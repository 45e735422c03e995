// Reads a book on a thread of its own, a little ahead of the walk.
#include "export/BookRowStream.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Enough for the walk never to wait while the reader keeps up, small beside the working set:
// the walk's batch and the one being filled are both held at once.
constexpr size_t kBatchBytes = 1 << 20;
constexpr size_t kBatchItems = 1024;

// The copy's folder is there from the start, while the user chooses where the export goes.
std::optional<BookCopy> copyFor(BookFile file, bool packed) {
  return file == BookFile::UsersOwn || packed ? std::optional<BookCopy>(std::in_place)
                                              : std::nullopt;
}

}  // namespace

BookRowStream::BookRowStream(std::wstring databasePath, BookFile file, std::stop_token stop)
    : BookRowStream(std::move(databasePath), file, std::nullopt, std::move(stop)) {}

BookRowStream::BookRowStream(PackedBook packed, std::stop_token stop)
    : BookRowStream(std::wstring(), BookFile::Private, std::move(packed), std::move(stop)) {}

BookRowStream::BookRowStream(std::wstring databasePath, BookFile file,
                             std::optional<PackedBook> packed, std::stop_token stop)
    : databasePath_(std::move(databasePath)),
      packed_(std::move(packed)),
      unpackWork_(packed_ ? std::max<std::uint64_t>(packed_->archive->unpackWork(packed_->entry), 1)
                          : 0),
      bookInPlace_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      onExportStop_(std::move(stop),
                    [this] {
                      ending_.request_stop();
                      SetEvent(bookInPlace_.get());
                    }),
      copy_(copyFor(file, packed_.has_value())),
      queue_({kBatchItems, kBatchBytes}, ending_.get_token()),
      reader_([this] { read(); }) {}

BookRowStream::~BookRowStream() {
  ending_.request_stop();
  reader_.join();
}

bool BookRowStream::waitForBook(unsigned long milliseconds) const {
  // Without its event (no handle left to make one), the wait is the reader's own.
  return !bookInPlace_ || WaitForSingleObject(bookInPlace_.get(), milliseconds) == WAIT_OBJECT_0;
}

void BookRowStream::read() {
  try {
    readBook();
  } catch (const std::bad_alloc&) {
    // Out of memory, as a book built to exhaust it would leave us: what was not handed over is
    // told as unread.
  }
  queue_.close();
  if (bookInPlace_) SetEvent(bookInPlace_.get());
  // Read to the end: the copy goes now, while the writers finish, rather than before the notice.
  copy_.reset();
}

bool BookRowStream::prepareBook(Contents& contents) {
  if (packed_) {
    const SevenZipArchive::Unpacking result =
        copy_->unpack(*packed_->archive, packed_->entry, ending_.get_token(), unpacked_);
    packed_.reset();  // the user's file is let go
    switch (result) {
      case SevenZipArchive::Unpacking::Unpacked:
        contents.fault = BookFault::None;
        break;
      case SevenZipArchive::Unpacking::TakeFailed:
        contents.fault = BookFault::WorkingSpace;
        break;
      case SevenZipArchive::Unpacking::Stopped:
        contents.fault = BookFault::Stopped;
        break;
      case SevenZipArchive::Unpacking::Damaged:
      case SevenZipArchive::Unpacking::OutOfMemory:
        contents.unpackFailed = true;
        break;
    }
  } else if (copy_) {
    contents.fault = copy_->make(databasePath_, ending_.get_token());
  } else {
    contents.fault = BookFault::None;
  }
  if (bookInPlace_) SetEvent(bookInPlace_.get());
  return contents.fault == BookFault::None && !contents.unpackFailed;
}

void BookRowStream::readBook() {
  BookReader book;
  Contents contents;
  const bool inPlace = prepareBook(contents);
  if (contents.fault == BookFault::Stopped) return;
  if (inPlace) {
    if (book.open(copy_ ? copy_->path() : databasePath_)) {
      book.stopWhen(ending_.get_token());
      contents.status = book.readFolders(contents.folders);
    } else {
      contents.fault = BookFault::Unreadable;
    }
  }
  // The reader goes on with the folders it hands over.
  const std::vector<BookFolder> folders = contents.folders;
  const BookReader::Status status = contents.status;
  if (!hand(std::move(contents), 0)) return;
  if (status == BookReader::Status::Unreadable || status == BookReader::Status::TamperedIds) return;

  Overview overview;
  overview.fault = book.buildLookup();
  if (overview.fault == BookFault::None) {
    overview.articleCount = book.countArticles();
    if (book.rowsLost()) {
      overview.lostRows = book.lostRows(folders);
      overview.rowsLostUnplaced = overview.lostRows.empty();
    }
  }
  const bool lookupBuilt = overview.fault == BookFault::None;
  if (!hand(std::move(overview), 0) || !lookupBuilt) return;
  for (const auto& folder : folders) {
    bool handedOver = true;
    const BookReader::FolderResult result = book.readFolder(folder.utf8Id, [&](BookRow& row) {
      const size_t bytes = row.content.size();
      if (handedOver) handedOver = hand(Item{false, true, BookFault::None, std::move(row)}, bytes);
    });
    if (!handedOver || !hand(Item{true, result.complete, result.fault, BookRow()}, 0)) return;
    if (result.fault != BookFault::None) return;
  }
}

std::optional<BookRowStream::Handed> BookRowStream::nextHanded() {
  if (taken_.empty() && !queue_.takeAll(taken_)) return std::nullopt;
  Handed handed = std::move(taken_.front());
  taken_.pop_front();
  return handed;
}

const BookRowStream::Contents* BookRowStream::contents() {
  if (!contents_) {
    std::optional<Handed> handed = nextHanded();
    if (!handed && ending_.stop_requested()) return nullptr;
    // A reader that ended before it could tell anything leaves an unreadable book.
    contents_.emplace();
    if (handed && std::holds_alternative<Contents>(*handed))
      contents_ = std::move(std::get<Contents>(*handed));
  }
  return &*contents_;
}

std::optional<BookRowStream::Overview> BookRowStream::overview() {
  std::optional<Handed> handed = nextHanded();
  if (!handed && ending_.stop_requested()) return std::nullopt;
  // A reader that ended before it got this far leaves each folder unread.
  if (!handed || !std::holds_alternative<Overview>(*handed)) return Overview();
  return std::move(std::get<Overview>(*handed));
}

std::optional<BookRowStream::Item> BookRowStream::next() {
  std::optional<Handed> handed = nextHanded();
  if (!handed && ending_.stop_requested()) return std::nullopt;
  // The reader ended before the end of the book: each folder left is told as unread.
  if (!handed || !std::holds_alternative<Item>(*handed))
    return Item{true, false, BookFault::None, BookRow()};
  return std::move(std::get<Item>(*handed));
}
