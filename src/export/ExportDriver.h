// One export for one dropped path: a packed book is unpacked first, a book database is walked
// in place.
#pragma once

#include <string_view>

#include "export/ArticleWriters.h"
#include "export/ExportUi.h"

class ExportDriver {
 public:
  // `writers` threads write the files (see ArticleWriters).
  explicit ExportDriver(ExportUi& ui, int writers = ArticleWriters::defaultCount())
      : ui_(ui), writers_(writers) {}
  // `dropped` is one path, or several each followed by CR LF (refused).
  void Run(std::wstring_view dropped);

 private:
  void runPacked(std::wstring_view archive);

  ExportUi& ui_;
  const int writers_;
};
