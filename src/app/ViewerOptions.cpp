/*
 * Turns the arguments into either text with an exit code or a list of files to open, with parsing,
 * usage errors, help and version text all drawing on one shared option table.
 */
#include "app/ViewerOptions.h"

namespace ombrix::app {

const cli::Program& viewerProgram() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const cli::Program program{
      .name = "ombrix-viewer",
      .version = OMBRIX_VERSION,
      .summary =
          "Opens glTF 2.0 (.glb, .gltf), OBJ and STL models in a window. Files named "
          "together open as one set: a model with its images, its animation time "
          "corrections (.json) or an environment picture (.hdr, .exr).",
      .usage = {"[OPTION]... [--] [FILE]..."},
      .options = {{.name = "--help", .help = "Print this help and exit.", .alias = "-h"},
                  {.name = "--version", .help = "Print the program's name and version and exit."}},
      .exitCodes = {{0, "the window was closed, or help or the version was printed"},
                    {2, "the command line is not understood"},
                    {101, "the program cannot run here (no display, no OpenGL)"}},
      .footer = "Use -- before a file whose name begins with a dash."};
  return program;
}

Invocation readCommandLine(const std::vector<std::string>& args) {
  const cli::Program& program = viewerProgram();
  Invocation out;
  auto parsed = cli::parse(program, args);
  if (!parsed) {
    out.exitNow = cli::kUsageError;
    out.err = cli::usageErrorText(program, parsed.error());
    return out;
  }
  // Help is tested before the version: "--version --help" prints only the help text.
  if (parsed->has("--help")) {
    out.exitNow = 0;
    out.out = cli::helpText(program);
    return out;
  }
  if (parsed->has("--version")) {
    out.exitNow = 0;
    out.out = cli::versionText(program);
    return out;
  }
  // Paths keep their command-line order and are not checked for existence here; with no operands,
  // both `files` and `exitNow` stay empty.
  for (const std::string& file : parsed->operands) out.files.emplace_back(file);
  return out;
}

}  // namespace ombrix::app
