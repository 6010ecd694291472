#pragma once
// Reads one text file from its end in 2000-byte blocks and hands out its
// lines newest first, so the latest entries of a huge log are read first.
// Each file is decoded in its own encoding: a UTF-16LE mark means UTF-16LE,
// a UTF-8 mark UTF-8 (a character split between blocks is joined again),
// anything else Windows-1252; NUL characters are dropped. A line ends at
// CR LF, LF CR, a lone CR or a lone LF.
// The text is kept as the file's own bytes (or UTF-16 code units) in large
// pieces of the line store, and every line handed out is a span of the piece
// it lies in, so reading costs no allocation or copy per line; only a line
// that needs decoding (Windows-1252 bytes beyond Latin-1, UTF-8 beyond
// ASCII) gets a text of its own. A piece lives as long as any line cut from
// it. The file is read, never mapped, so a log cut short while it is read
// gives what was read up to then.
#include "logviewer/FreshMemory.h"
#include "logviewer/LineStore.h"

#include <QString>

constexpr qint32 BackwardsBlockSize = 2000;

// Whether decoding and the line-end search take the processor's 32-byte
// instructions (set at start from what the processor has); the tests turn it
// off to read the same bytes through the narrower paths.
extern bool ReaderWideInstructions;

// Path of the file being read; "" after a missing file or a read error.
inline QString BackwardsFileName;
// A file has been opened; it stays true once the start has been read and the
// file closed, until the next open, an error or the loader's cut.
inline bool BackwardsFileOpen = false;
// Blocks of the file (its length / 2000, rounded up).
inline qint32 BlockCount = 0;
// The block read last (1..BlockCount from the start of the file):
// BlockCount + 1 before the first read, 0 once the start was reached or
// reading was stopped.
inline qint32 CurrentBlock = 0;
// The text read but not yet handed out (handing out a line shortens it).
QString BackwardsBuffer();

// Opens the file and hands out its last line. Success is told by
// BackwardsFileOpen; the result is that of ReadPreviousLine, 1 when the file
// does not exist, 0 when it cannot be opened (after the error box).
// A line handed out is counted for the caller, who gives the count back
// (ReadLineList::Append takes it).
int OpenBackwards(const QString& path, ReadLine& line);
// 0 a line was handed out; 1 no file is open (after a box); 2 nothing left.
int ReadPreviousLine(ReadLine& line);
// The same with the line as a text of its own.
int OpenBackwards(const QString& path, QString& line);
int ReadPreviousLine(QString& line);
// Whether the line handed out last holds a mark: a y after a c (either in
// either case) or an "=" after a blank. Every processing start the loader
// lists holds one (the "cy" of "policy", the " =" of "bMachine = "), and
// finding them in the pass that finds the line's start spares the loader a
// pass over every other line (most lines of a log hold a y or an "=", far
// fewer a "cy"). A y or an "=" that begins one of the file's 2000-byte blocks
// counts as a mark whatever stands before it.
bool LastLineHasMarks();
// Puts the previous block in front of the buffer; false after a read error.
bool ReadPreviousBlock();
// The loader's cut: no further block is read.
void StopBackwards();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.

bool ReadBackwardsModResetLinked();
inline const bool ReadBackwardsModResetAnchor = ReadBackwardsModResetLinked();
