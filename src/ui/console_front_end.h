// The console front-end: without a display, or with --console. Progress and
// size lines go to standard output, numbered messages ("RG%04d: %s") to
// standard error, each followed by an indented note line with its context when it
// has one; at the end one summary line per code logged more than once. With --json
// each numbered message is one JSON object per line on standard error instead
// (code, severity, text, line, context, element ID, help topic and the context's
// fields), and each summary one object. The window's hint lines (F1, double-click,
// Escape) are not shown.
#pragma once

#include "ui/log_model.h"
#include "ui/message_box.h"

#include <cstdio>
#include <functional>
#include <string>

namespace tarvik {

class ConsoleView : public LogView {
public:
    ConsoleView(bool json, std::FILE* out, std::FILE* err);
    void ProgressLineAdded(const std::string& text) override;
    void SizeLineAdded(const std::string& text) override;
    void MessageLineAdded(const MessageLine& line, bool numbered, bool selected) override;
    void RepeatSummaryAdded(const RepeatedCode& repeat) override;
    // A message box: its text on standard error (a JSON object with --json), no waiting.
    void MessageBox(const std::string& text, MessageIcon icon);
    // Writes out what the buffer of standard output holds.
    void Flush();

private:
    // Progress and size lines go through the stream's buffer; a numbered
    // message or a box first writes out the lines before it when both streams
    // lead to the same place (a terminal, one pipe or file), so they keep their order.
    void Write(std::FILE* stream, const std::string& line);
    void WriteNow(std::FILE* stream, const std::string& line);
    bool m_bJson;
    std::FILE* m_pOut;
    std::FILE* m_pErr;
    bool m_bSharedDestination;
    std::string m_strLine;  // the line with its line feed
};

// The JSON object of a numbered message, one line without its line feed.
std::string MessageJson(const MessageLine& line);
// The JSON object of a code logged more than once: "repeated" (the code), "count", "line" and "first".
std::string RepeatJson(const RepeatedCode& repeat);

// Runs the generation with the console front-end; returns the generation's exit code.
int RunConsoleFrontEnd(bool json, const std::function<int()>& generation, std::FILE* out = stdout,
                       std::FILE* err = stderr);

}  // namespace tarvik
