#pragma once
// Why a document file was not read or written, carried from the code that
// refused it (the native format, a format plug-in, the image codecs, the
// file-format manager) to the user.
//
// A refusal is reported once, by the code that knows the reason: Report
// writes it to the log as an ERROR record at once. While a Scope is open on
// the reporting thread, the text is kept for that scope instead of being
// shown: the one place that started the load or save (Canvex::LoadImgFile,
// Canvex::SaveAsImgFile) opens the scope and, when the operation fails,
// shows the kept text in one alert. The first report wins; later ones (the
// image codecs failing on a file a format plug-in already refused) only
// reach the log. Without an open scope Report raises the alert itself, so a
// refusal is never lost whoever called the reader.
//
// Threads: scopes belong to the thread that opened them; a report reaches
// the innermost scope of its own thread. A Scope lives on the stack and is
// closed in reverse order of opening.

#include <exception>
#include <string>

class CXFileRefusal {
 public:
  CXFileRefusal() = delete;

  // The text of a refusal: the headline, the path, and the reason on a line
  // of its own ("PSDファイルの読み込みに失敗しました。 a.psd\n<reason>").
  static std::string Text(const std::string& headline, const std::string& path, const std::string& reason);

  // The reason for a reader or writer stopped by an exception: the words
  // below for a memory shortage (not the allocator's own technical text),
  // else the exception's text.
  static constexpr char kNotEnoughMemory[] = "not enough memory for the document";
  static std::string ReasonOf(const std::exception& e);

  // Logs the text (ERROR) and hands it to the open scope, or alerts.
  static void Report(const std::string& text);

  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    bool HasReport() const { return !text_.empty(); }
    const std::string& Report() const { return text_; }
    // Shows the kept report, or `fallback` (logged as ERROR first) when
    // nothing was reported; at most once per scope.
    void Alert(const std::string& fallback);
    // What Alert would show, for a caller that shows it on another thread;
    // the scope then counts as shown.
    std::string Take(const std::string& fallback);

   private:
    friend class CXFileRefusal;
    Scope* outer_;
    std::string text_;
    bool shown_ = false;
  };
};
