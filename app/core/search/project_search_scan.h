// The records of a project search and the accumulator its scan threads share. A run's file jobs
// add their results to one ScanAccumulator, which keeps at most `cap` matches; the controller
// takes what is pending every 200 ms and once more at the end. The records are plain values; the
// accumulator is the only shared state of a run and serialises everything behind its mutex (kept
// in the .cpp, out of the window's headers).
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>

#include "core/editor/text_range.h"

// One match as a result row shows it.
struct LineMatch {
  QUuid id;              // new for every match of every run
  TextRange fileRange;   // in the whole file text
  int lineNumber = 0;    // of the match's start, from 1
  QString lineText;      // without its line break
  TextRange rangeInLine; // clipped to the line
};

// The matches of one file, in ascending position.
struct FileSearchResult {
  QUrl url;
  QList<LineMatch> lineMatches;
  int order = 0;         // the file's index in the run's file list
  bool limited = false;  // cut short (or exactly filled) by the match cap
};

class ScanAccumulator {
public:
  static constexpr int cap = 10000;

  ScanAccumulator();
  ~ScanAccumulator();

  // Drops the result once capped; otherwise keeps what fits and caps the run when it reaches
  // the limit, all in one step.
  void add(FileSearchResult result);
  QList<FileSearchResult> takePending();
  bool capped() const;
  int totalMatches() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};
