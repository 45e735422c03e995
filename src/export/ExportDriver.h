// One export for one dropped path: a packed book is unpacked while the folder is chosen (by
// 7-Zip first where only 7-Zip can), a book database is walked in place.
#pragma once

#include <stop_token>
#include <string_view>

#include "export/ArticleWriters.h"
#include "export/ExportUi.h"

class ExportDriver {
 public:
  // The export ends early at `stop`; `writers` threads write the files (see ArticleWriters).
  explicit ExportDriver(ExportUi& ui, std::stop_token stop = {},
                        int writers = ArticleWriters::defaultCount())
      : ui_(ui), stop_(std::move(stop)), writers_(writers) {}
  // `dropped` is one path, or several each followed by CR LF (refused).
  void Run(std::wstring_view dropped);

 private:
  void runPacked(std::wstring_view archive);
  // A packed book that only the installed 7-Zip can unpack: unpacked whole before the walk.
  void runWithSevenZip(std::wstring_view archive);

  ExportUi& ui_;
  const std::stop_token stop_;
  const int writers_;
};
