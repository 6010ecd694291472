#pragma once
// The program-wide option codes: disjoint ranges so a code given to the wrong
// parameter is caught; 0 always takes the default.
constexpr int MayExist = 2;
constexpr int MustExist = 3;
constexpr int WholeString = 8;
constexpr int NoString = 9;
constexpr int UseCaseSensitive = 10;
constexpr int DontUseCaseSensitive = 11;
constexpr int SkipNothing = 12;
constexpr int SkipParagraph = 13;
constexpr int SkipFile = 14;
constexpr int SkipAll = 15;
constexpr int IgnoreAccessDenied = 16;
constexpr int ReportAccessDenied = 17;

// Flags in shared records: True = -1, False = 0.
constexpr short VbTrue = -1;
constexpr short VbFalse = 0;
