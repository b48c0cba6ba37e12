// The editor's commands that keys reach through the key table: moves (and their forms that
// extend the selection), deletions, insertion keys, the line commands and the Ctrl shortcuts.
#pragma once

enum class EditorSelector {
  moveLeft, moveRight, moveUp, moveDown, moveWordLeft, moveWordRight,
  moveToBeginningOfLine, moveToEndOfLine, moveToBeginningOfDocument, moveToEndOfDocument,
  moveLeftAndModifySelection, moveRightAndModifySelection, moveUpAndModifySelection, moveDownAndModifySelection,
  moveWordLeftAndModifySelection, moveWordRightAndModifySelection,
  moveToBeginningOfLineAndModifySelection, moveToEndOfLineAndModifySelection,
  moveToBeginningOfDocumentAndModifySelection, moveToEndOfDocumentAndModifySelection,
  pageUp, pageDown, pageUpAndModifySelection, pageDownAndModifySelection,
  deleteBackward, deleteForward, deleteWordBackward, deleteToBeginningOfLine,
  insertNewline, insertTab, insertBacktab, cancelOperation,
  undo, redo, cut, copy, paste, selectAll, find, findNext, findPrevious,
  deleteToEndOfParagraph, yank, transpose, insertNewlineIgnoringFieldEditor, centerSelectionInVisibleArea,
  duplicateLines, moveLinesUp, moveLinesDown, toggleLineComment,
  toggleBold, toggleItalic, underline,
  increaseFontSize, decreaseFontSize, resetFontSize,
};
