// The run on the machine: the command lintora.run, which runs the document
// headless in MAME as lintora-run does and puts a diagnostic of kind run on
// the line where the machine stopped, until the next change.
#include "lsp/server_state.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/fatal.h"
#if !defined(__EMSCRIPTEN__)
#include "run/run_command.h"
#endif

namespace lintora {

using namespace server_detail;

namespace {

#if !defined(__EMSCRIPTEN__)
// The path a file: URI names, its escapes decoded; the URI itself for any other.
std::string PathOfUri(const std::string& uri) {
  if (uri.rfind("file://", 0) != 0) return uri;
  std::string path;
  for (std::size_t i = 7; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2])) != 0) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
#if defined(_WIN32)
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);  // file:///C:/x
#endif
  return path;
}
#endif

}  // namespace

Json LanguageServer::Impl::RunLens(const std::string& uri, const Document& d) const {
  const std::string title = d.settings.machine == Machine::kGenie ? "Run on the Colour Genie" : "Run on the Laser";
  return {{"range", Range(d.text, 0, 0)}, {"command", {{"title", title}, {"command", kRunCommand}, {"arguments", {uri, true}}}}};
}

Json LanguageServer::Impl::RunCommand(const Json& arguments) {
  const std::string uri = !arguments.empty() && arguments[0].is_string() ? arguments[0].get<std::string>() : "";
  const auto found = documents.find(uri);
  if (found == documents.end()) throw Refused{"run: the document is not open: " + uri};
  if (arguments.size() > 1 && arguments[1].is_boolean() && !arguments[1].get<bool>()) {
    throw Refused{"run: the server runs a document headless; the editor starts lintora-run FILE for a window"};
  }
#if defined(__EMSCRIPTEN__)
  throw Refused{"run: this language server cannot start MAME"};
#else
  Document& d = found->second;
  const DocumentSettings& settings = d.settings;
  const std::string text = d.text.Bytes();
  RunRequest request;
  request.input = PathOfUri(uri);
  request.shown = request.input;
  request.text = &text;
  request.rules.machine = settings.machine;
  request.rules.labels = settings.labels;
  request.rules.as_typed = settings.as_typed;
  request.rules.first_line = settings.first_line;
  request.rules.step = settings.step;
  request.machine_given = true;
  request.rompath = rompath;
  request.mame = mame;
  request.headless = true;
  if (arguments.size() > 2 && arguments[2].is_number() && arguments[2].get<double>() >= 1) {
    request.seconds = arguments[2].get<double>();
  }
  RunReport report;
  try {
    report = RunOnMachine(request, nullptr);
  } catch (const FatalError& error) {
    std::string message = error.what();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    Notify("window/showMessage", {{"type", 1}, {"message", message}});
    throw Refused{"run: " + message};
  }
  std::string said = report.diagnostic;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  std::string screen;
  for (const std::string& row : report.screen) screen += row + "\n";
  d.run = nullptr;
  if (report.input_line > 0) {
    // Its physical line as lintora counts them, from its column to the line's end.
    const std::size_t start = ReaderLineStart(text, report.input_line);
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    const std::size_t from = std::min(start + static_cast<std::size_t>(std::max(0, report.column - 1)), end);
    d.run = {{"range", Range(d.text, from, end)},
             {"severity", report.end == RunEnd::kStopped ? 1 : 2},
             {"code", "run"},
             {"source", "lintora"},
             {"message", report.what}};
  }
  Publish(uri);
  Notify("window/showMessage",
         {{"type", report.status == 0 ? 3 : report.end == RunEnd::kStopped ? 1 : 2}, {"message", said + "\n\n" + screen}});
  Json rows = Json::array();
  for (const std::string& row : report.screen) rows.push_back(row);
  return {{"status", report.status},
          {"system", report.system},
          {"message", report.message},
          {"basicLine", report.basic_line},
          {"line", report.input_line > 0 ? Json(report.input_line - 1) : Json(nullptr)},
          {"said", said},
          {"screen", rows}};
#endif
}

}  // namespace lintora
