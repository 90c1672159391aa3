#pragma once
// What the painter is told when an operation stops on an exception: running
// out of memory (a canvas too large for this machine, say) gets its own
// words, anything else the exception's own text. The document is left as
// the operation found it where the operation can put it back (see
// DpisetHandle); the program keeps running either way, so nothing open is
// lost.
//
// Threading: any thread; the alert goes through OutputError::Alert.

#include <exception>
#include <string>

inline constexpr char kNotEnoughMemoryText[] = "メモリが足りないため、操作を完了できませんでした。";
inline constexpr char kOperationFailedText[] = "エラーのため、操作を完了できませんでした。";

// True for std::bad_alloc and OpenCV's out-of-memory error.
bool IsMemoryShortage(const std::exception& e);

// kNotEnoughMemoryText for a shortage, else kOperationFailedText with the
// exception's text on the next line.
std::string FailedOperationText(const std::exception& e);

// Logs and shows FailedOperationText(e). Never throws: called where an
// exception was just caught, often because the memory ran out, it writes the
// bare text to stderr (which needs no memory) when even the message cannot be
// made or shown.
void AlertFailedOperation(const std::exception& e) noexcept;
