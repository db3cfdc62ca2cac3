/*
 * Asks the user for files through the first chooser that answers: the desktop portal over D-Bus,
 * then zenity, then kdialog. Throughout, an empty optional means that a chooser did not answer and
 * the next one is tried, while an empty list means that the user cancelled and the search ends.
 * BackgroundFileDialog runs this blocking work on its own thread, one dialog at a time, and hands
 * the result to its poster instead of calling back from that thread.
 */
#include "platform/FileDialog.h"

#include <dbus/dbus.h>

#include <chrono>
#include <memory>
#include <random>

#include "platform/Log.h"
#include "platform/PercentEncoding.h"

namespace ombrix {
namespace {

std::vector<std::filesystem::path> splitLines(const std::string& text) {
  std::vector<std::filesystem::path> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped, so the newline that ends a helper's output does not become an empty
    // path.
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string patterns(const FileFilter& filter) {
  std::string out;
  // The endings ".png" and ".jpg" give "*.png *.jpg", the form that both zenity and kdialog take.
  for (const auto& ending : filter.endings) out += (out.empty() ? "*" : " *") + ending;
  return out;
}

// A private connection has to be closed before its last reference is dropped; libdbus does not
// close it by itself.
struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Adds one key and variant pair to an a{sv} dictionary. `value` points to the value itself, so for
// a string it is the address of a `const char*`. The type code doubles as the variant's one-letter
// signature, so only basic types work here.
void appendVariant(DBusMessageIter* dict, const char* key, int type, const void* value) {
  DBusMessageIter entry, variant;
  const char signature[2] = {static_cast<char>(type), 0};
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void appendFilters(DBusMessageIter* dict, const std::vector<FileFilter>& filters) {
  // filters: a(sa(us)), each pattern a (0, glob) pair.
  DBusMessageIter entry, variant, list, filter, globs, glob;
  const char* key = "filters";
  // Containers must be closed in the reverse order of opening, each on the iterator that opened
  // it. Structs and dictionary entries take no signature, as their contents define it.
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
  for (const auto& f : filters) {
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &filter);
    const char* name = f.name.c_str();
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &globs);
    for (const auto& ending : f.endings) {
      std::string pattern = "*" + ending;
      const char* p = pattern.c_str();
      dbus_uint32_t kind = 0;
      dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &glob);
      dbus_message_iter_append_basic(&glob, DBUS_TYPE_UINT32, &kind);
      // The text is copied into the message, so `pattern` may go out of scope after each round.
      dbus_message_iter_append_basic(&glob, DBUS_TYPE_STRING, &p);
      dbus_message_iter_close_container(&globs, &glob);
    }
    dbus_message_iter_close_container(&filter, &globs);
    dbus_message_iter_close_container(&list, &filter);
  }
  dbus_message_iter_close_container(&variant, &list);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// Reads the "uris" member of the Response signal's results.
std::vector<std::filesystem::path> urisOf(DBusMessageIter* results) {
  std::vector<std::filesystem::path> out;
  // Results of an unexpected shape give an empty list, which the callers treat as a cancel.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return out;
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, list;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (!key || std::string_view(key) != "uris") continue;
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    // The type is checked before recursing, since libdbus iterators must not be read as a type
    // they do not hold.
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
    dbus_message_iter_recurse(&variant, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&list)) {
      const char* uri = nullptr;
      dbus_message_iter_get_basic(&list, &uri);
      // A URI that does not name a local file is left out, and the others are still returned.
      if (auto path = pathFromFileUri(uri ? uri : "")) out.push_back(*path);
    }
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> pathFromFileUri(const std::string& uri) {
  const std::string prefix = "file://";
  if (uri.rfind(prefix, 0) != 0) return std::nullopt;
  std::string rest = uri.substr(prefix.size());
  // An authority other than the local host names a file elsewhere.
  auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  if (slash != 0 && rest.substr(0, slash) != "localhost") return std::nullopt;
  const std::string path = percentDecode(std::string_view(rest).substr(slash));
  // Checked after decoding, because an encoded null shows up only then; it would cut the path
  // short in system calls.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(path);
}

namespace {

// Asks the portal's FileChooser `method` ("OpenFile", "SaveFile") with the options that
// `fill` appends, and waits for the answer: the chosen files (none when cancelled), or nothing
// when no portal answered.
std::optional<std::vector<std::filesystem::path>> askPortal(
    const char* method, const std::string& titleText,
    const std::function<void(DBusMessageIter* dict)>& fill) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection has its own message queue, so the loop below cannot take messages meant
  // for other users of the bus in this process, and it can be closed on return.
  std::unique_ptr<DBusConnection, ConnectionCloser> bus(
      dbus_bus_get_private(DBUS_BUS_SESSION, &error));
  if (!bus) {
    dbus_error_free(&error);
    return std::nullopt;
  }
  // By default libdbus ends the whole process when a bus connection is lost.
  dbus_connection_set_exit_on_disconnect(bus.get(), false);

  // The portal answers on a request object whose path it derives from our name and our token;
  // listening before calling means the answer cannot be missed.
  std::string sender = dbus_bus_get_unique_name(bus.get()) + 1;
  // The unique name loses its leading colon above and its dots here: ":1.42" becomes "1_42", as
  // object paths allow neither character.
  for (char& c : sender)
    if (c == '.') c = '_';
  // The random number keeps the request path from matching that of another request made under the
  // same connection name.
  std::string token = "ombrix" + std::to_string(std::random_device{}() % 1000000);
  std::string requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  std::string rule =
      "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
      requestPath + "'";
  // Passing an error makes this call wait for the bus to confirm, so the rule is in force before
  // the request is sent.
  dbus_bus_add_match(bus.get(), rule.c_str(), &error);
  if (dbus_error_is_set(&error)) {
    dbus_error_free(&error);
    return std::nullopt;
  }

  Message call(dbus_message_new_method_call("org.freedesktop.portal.Desktop",
                                            "/org/freedesktop/portal/desktop",
                                            "org.freedesktop.portal.FileChooser", method));
  if (!call) return std::nullopt;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call.get(), &args);
  const char* parent = "";
  const char* title = titleText.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* tokenText = token.c_str();
  // This must be the same token as in requestPath, or the portal would answer on a path that the
  // loop below ignores.
  appendVariant(&dict, "handle_token", DBUS_TYPE_STRING, &tokenText);
  fill(&dict);
  dbus_message_iter_close_container(&args, &dict);

  // The five seconds limit only the portal's acceptance of the request, not the user's choice. A
  // Response signal that arrives during this wait stays queued for the loop below.
  Message reply(dbus_connection_send_with_reply_and_block(bus.get(), call.get(), 5000, &error));
  if (!reply) {
    dbus_error_free(&error);
    return std::nullopt;
  }

  // The user may take as long as they like; stop only when the bus goes away.
  while (dbus_connection_read_write(bus.get(), 200)) {
    // All queued messages are handled before the next read, which waits at most 200 ms for more.
    while (Message message{dbus_connection_pop_message(bus.get())}) {
      // The bus delivers other messages here too, such as NameAcquired, so the path is compared as
      // well as the signal's name.
      if (!dbus_message_is_signal(message.get(), "org.freedesktop.portal.Request", "Response") ||
          requestPath != dbus_message_get_path(message.get()))
        continue;
      DBusMessageIter it;
      if (!dbus_message_iter_init(message.get(), &it)) return std::vector<std::filesystem::path>{};
      // Starting from 2 makes a reply without a number count as no answer rather than as a cancel.
      dbus_uint32_t response = 2;
      if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32)
        dbus_message_iter_get_basic(&it, &response);
      // 1: the user cancelled; 2: the request ended some other way (the portal has no chooser
      // to show, or it failed), which is not the user's answer.
      if (response == 2) return std::nullopt;
      // Stepping to the next argument moves from the response number to the results dictionary
      // that urisOf() reads.
      if (response != 0 || !dbus_message_iter_next(&it))
        return std::vector<std::filesystem::path>{};
      return urisOf(&it);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::filesystem::path>> DesktopFileDialog::openWithPortal(
    const OpenFileOptions& options) {
  return askPortal("OpenFile", options.title, [&](DBusMessageIter* dict) {
    // D-Bus booleans are 32 bits wide, so the address of a C++ bool would not do here.
    dbus_bool_t multiple = options.multiple;
    appendVariant(dict, "multiple", DBUS_TYPE_BOOLEAN, &multiple);
    if (!options.filters.empty()) appendFilters(dict, options.filters);
  });
}

// The outer optional tells whether the portal answered and the inner one whether a file was
// chosen, so a cancel is a filled outer optional with an empty inner one.
std::optional<std::optional<std::filesystem::path>> DesktopFileDialog::saveWithPortal(
    const SaveFileOptions& options) {
  auto answer = askPortal("SaveFile", options.title, [&](DBusMessageIter* dict) {
    const char* name = options.suggestedName.c_str();
    appendVariant(dict, "current_name", DBUS_TYPE_STRING, &name);
    if (!options.filters.empty()) appendFilters(dict, options.filters);
  });
  if (!answer) return std::nullopt;
  if (answer->empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{answer->front()};
}

namespace {

// A helper chooser's answer: its exit status 0 is a choice, 1 a cancel; anything else (it could
// not reach the display, it crashed) means it did not answer.
std::optional<std::vector<std::filesystem::path>> helperAnswer(
    const std::optional<ProcessOutput>& run) {
  if (!run) return std::nullopt;
  // Exit status 0 with no output gives an empty list, the same as a cancel.
  if (run->exitCode == 0) return splitLines(run->out);
  if (run->exitCode == 1) return std::vector<std::filesystem::path>{};
  return std::nullopt;
}

std::string kdialogFilter(const std::vector<FileFilter>& filters) {
  std::string filter;
  // One filter to a line, such as "Images (*.png *.jpg)".
  for (const auto& f : filters)
    filter += (filter.empty() ? "" : "\n") + f.name + " (" + patterns(f) + ")";
  return filter;
}

// Builds the result for each chooser that answered, including one that was cancelled, and logs
// which it was.
ChooserAnswer answeredBy(Chooser chooser, std::vector<std::filesystem::path> files) {
  log::info(std::string("File chooser: ") + chooserName(chooser));
  return {chooser, std::move(files)};
}

}  // namespace

const char* chooserName(Chooser chooser) {
  switch (chooser) {
    case Chooser::Portal:
      return "portal";
    case Chooser::Zenity:
      return "zenity";
    case Chooser::Kdialog:
      return "kdialog";
    case Chooser::None:
      break;
  }
  return "none";
}

// Tries each chooser in turn and stops at the first answer. A cancel is an answer too, so closing
// one dialog does not bring up the next. An unset portal_ is skipped.
ChooserAnswer DesktopFileDialog::openFiles(const OpenFileOptions& options) {
  if (portal_)
    if (auto picked = portal_(options)) return answeredBy(Chooser::Portal, std::move(*picked));

  std::vector<std::string> zenity = {"zenity", "--file-selection", "--title=" + options.title};
  if (options.multiple) {
    zenity.push_back("--multiple");
    // Zenity otherwise joins the paths with "|", which may occur in a file name; a newline is what
    // splitLines() cuts at.
    zenity.push_back("--separator=\n");
  }
  for (const auto& f : options.filters)
    zenity.push_back("--file-filter=" + f.name + " | " + patterns(f));
  if (auto picked = helperAnswer(launcher_.run(zenity)))
    return answeredBy(Chooser::Zenity, std::move(*picked));

  // The "." is the start folder. It has to be there because kdialog takes its arguments by
  // position and the filter comes after it.
  std::vector<std::string> kdialog = {"kdialog", "--title", options.title, "--getopenfilename",
                                      "."};
  if (const std::string filter = kdialogFilter(options.filters); !filter.empty())
    kdialog.push_back(filter);
  if (options.multiple) {
    kdialog.push_back("--multiple");
    // Puts each path on its own line, as splitLines() expects.
    kdialog.push_back("--separate-output");
  }
  if (auto picked = helperAnswer(launcher_.run(kdialog)))
    return answeredBy(Chooser::Kdialog, std::move(*picked));
  return {};
}

// Follows the same order as openFiles(), but returns at most one path.
ChooserAnswer DesktopFileDialog::saveFile(const SaveFileOptions& options) {
  // Keeps the first line only, since a save has a single target.
  auto first = [](std::vector<std::filesystem::path> lines) {
    if (lines.size() > 1) lines.resize(1);
    return lines;
  };
  if (savePortal_)
    if (auto picked = savePortal_(options)) {
      // Turns the portal's optional path into the list form of the other choosers, where a cancel
      // is an empty list.
      std::vector<std::filesystem::path> files;
      if (*picked) files.push_back(**picked);
      return answeredBy(Chooser::Portal, std::move(files));
    }

  // zenity's save dialog asks before it replaces a file.
  std::vector<std::string> zenity = {"zenity", "--file-selection", "--save",
                                     "--title=" + options.title,
                                     "--filename=" + options.suggestedName};
  for (const auto& f : options.filters)
    zenity.push_back("--file-filter=" + f.name + " | " + patterns(f));
  if (auto picked = helperAnswer(launcher_.run(zenity)))
    return answeredBy(Chooser::Zenity, first(std::move(*picked)));

  // Here the suggested name takes the place that the start folder has when opening.
  std::vector<std::string> kdialog = {"kdialog", "--title", options.title, "--getsavefilename",
                                      options.suggestedName};
  if (const std::string filter = kdialogFilter(options.filters); !filter.empty())
    kdialog.push_back(filter);
  if (auto picked = helperAnswer(launcher_.run(kdialog)))
    return answeredBy(Chooser::Kdialog, first(std::move(*picked)));
  return {};
}

// Waits for an open dialog to be answered, because the worker still uses this object's members.
// Destroying a std::thread that is still joinable would end the program.
BackgroundFileDialog::~BackgroundFileDialog() {
  if (worker_.joinable()) worker_.join();
}

// Runs `ask` on the worker thread and posts the function it returns. Returns false, without
// calling `ask`, while another dialog is open. An exception that leaves `ask` would end the
// program, which is why open() and save() catch theirs inside it.
bool BackgroundFileDialog::start(std::function<std::function<void()>()> ask) {
  // Testing and setting in one step means that two calls at the same time cannot both go on.
  if (busy_.exchange(true)) return false;
  // The previous dialog's thread has answered by now; only its end is left to wait for.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, ask = std::move(ask)] {
    std::function<void()> answer = ask();
    // Cleared before posting, so that the posted callback can open another dialog at once.
    busy_ = false;
    poster_->post(std::move(answer));
  });
  return true;
}

// The options and the callback move into the task, as the caller's copies may be gone before the
// user answers.
bool BackgroundFileDialog::open(OpenFileOptions options, Done done) {
  return start([this, options = std::move(options), done = std::move(done)]() mutable {
    // Declared outside the try, so a failure is logged and `done` still gets a default answer
    // instead of never being called.
    ChooserAnswer answer;
    try {
      answer = dialog_.openFiles(options);
    } catch (const std::exception& e) {
      log::error(std::string("The file dialog failed: ") + e.what());
    }
    // The callback is packed up here rather than called, as this code runs on the worker. It moves
    // its contents out, so it is good for one call.
    return std::function<void()>([done = std::move(done), answer = std::move(answer)]() mutable {
      done(std::move(answer));
    });
  });
}

// Works as open() does, with the same single slot: a save is refused while an open dialog is
// showing, and the other way round.
bool BackgroundFileDialog::save(SaveFileOptions options, Done done) {
  return start([this, options = std::move(options), done = std::move(done)]() mutable {
    ChooserAnswer answer;
    try {
      answer = dialog_.saveFile(options);
    } catch (const std::exception& e) {
      log::error(std::string("The file dialog failed: ") + e.what());
    }
    return std::function<void()>([done = std::move(done), answer = std::move(answer)]() mutable {
      done(std::move(answer));
    });
  });
}

}  // namespace ombrix
