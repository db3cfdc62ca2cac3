/*
 * Turns the renderer's command line into a Request: either a filled Options, or an exit code with
 * text to print. One table of options, built once, drives the parsing, the help text and the usage
 * errors. Parsed options then go through one pass that stores plain values in Options and wraps
 * viewer settings as closures over OmbrixViewerStore, to be run later against a store that need
 * not exist yet. Rules that involve several options are checked only after that pass, so the order
 * of arguments does not affect them. Problems travel back as text rather than exceptions.
 */
#include "RenderOptions.h"

#include <cmath>
#include <map>

#include "state/DisplaySettings.h"

namespace ombrix::render {

namespace {

std::vector<std::string> viewModes() {
  return {std::begin(kViewModes), std::end(kViewModes)};
}

// Offers every name in kEnvironmentPresets plus "custom", which has no entry in that table and so
// is added by hand.
std::vector<std::string> presets() {
  std::vector<std::string> out;
  for (const EnvironmentPreset& p : kEnvironmentPresets) out.emplace_back(p.preset);
  out.emplace_back("custom");
  return out;
}

// Leaves out "custom", so --environment offers only names that have an entry in
// kEnvironmentPresets.
std::vector<std::string> environments() {
  std::vector<std::string> out;
  for (const EnvironmentPreset& p : kEnvironmentPresets) out.emplace_back(p.preset);
  return out;
}

// Initialised at program start and copied into the option table, so renderProgram() must not be
// called from another file's static initialiser, which could run before this one.
const std::vector<std::string> kOnOff{"on", "off"};

// Builds the option table in two steps, general texts first and then the options. The limits and
// defaults quoted in the help are plain text: they do not follow kMaxJobs, kMaxSize or the
// defaults in Options, so a change there has to be repeated here.
cli::Program makeProgram() {
  using cli::Option;
  cli::Program p{
      .name = "ombrix-render",
      .version = OMBRIX_VERSION,
      .summary =
          "Loads glTF 2.0 (.glb, .gltf), OBJ and STL models without a window and prints what "
          "they hold (--info) or renders them as the viewer shows them right after a load, "
          "into PNG pictures. Rendering needs no display (surfaceless EGL).",
      .usage = {"[OPTION]... MODEL... --info", "[OPTION]... MODEL --out FILE.png",
                "[OPTION]... MODEL... --out-dir DIR [--jobs N]",
                "--thumbnail --size N --out FILE.png [--] MODEL"},
      .options = {},
      .exitCodes = {{0, "success"},
                    {1,
                     "a model could not be loaded or a picture not written (in a batch: at "
                     "least one file failed; the others were rendered)"},
                    {2, "the command line is not understood"}},
      .footer =
          "Several MODELs with --info print a JSON array. Use -- before a file whose name "
          "begins with a dash."};
  // An option added here also needs a branch in apply(), because a name that no branch knows is
  // passed over there without an error. --help and --version are the exceptions, being answered in
  // readCommandLine(). Designated initialisers must keep the order in which the members are
  // declared: name, value, choices, help, alias.
  p.options = {
      {.name = "--help", .help = "Print this help and exit.", .alias = "-h"},
      {.name = "--version", .help = "Print the program's name and version and exit."},
      {.name = "--info",
       .help = "Print the model's contents, fit and clips as JSON on standard output."},
      {.name = "--out", .value = "FILE.png", .help = "Render the one MODEL into FILE.png."},
      {.name = "--out-dir",
       .value = "DIR",
       .help = "Render every MODEL into DIR/NAME.png in one process, with a progress line per "
               "file on standard error."},
      {.name = "--jobs",
       .value = "N",
       .help = "In a batch, read and import up to N models at once (1 to 64, default 2)."},
      {.name = "--thumbnail",
       .help = "Draw a thumbnail: transparent background, no grid or overlays, the model's "
               "bounds filling the picture; caches only where they can be written."},
      {.name = "--size",
       .value = "WxH|N",
       .help = "Picture size in pixels, or an N x N square (1 to 16384; default 1280x800)."},
      {.name = "--frames", .value = "N", .help = "Render N frames before the picture is taken."},
      {.name = "--timings", .help = "Print the time of each phase on standard error."},
      {.name = "--no-aa", .help = "One sample per pixel (no anti-aliasing)."},
      {.name = "--no-program-cache", .help = "Neither read nor write the shader program cache."},
      {.name = "--no-environment-cache",
       .help = "Neither read nor write the lighting environment cache."},
      {.name = "--animation", .value = "N", .help = "Pose the model in its clip N (from 0)."},
      {.name = "--frame", .value = "F", .help = "The frame of that clip to show (default 0)."},
      {.name = "--rest-pose",
       .help = "Play no clip: every node keeps the transform stored in the file."},
      {.name = "--corrections",
       .value = "FILE.json",
       .help = "Apply the clip time corrections in FILE.json at load."},
      {.name = "--camera", .value = "N", .help = "Look through the model's camera N."},
      {.name = "--view-mode",
       .value = "MODE",
       .choices = viewModes(),
       .help = "How surfaces are shown."},
      {.name = "--grid", .value = "on|off", .choices = kOnOff, .help = "The ground grid."},
      {.name = "--axes", .value = "on|off", .choices = kOnOff, .help = "The axes."},
      {.name = "--bounds", .value = "on|off", .choices = kOnOff, .help = "The bounding box."},
      {.name = "--skeleton", .value = "on|off", .choices = kOnOff, .help = "The skeleton."},
      {.name = "--culling", .value = "on|off", .choices = kOnOff, .help = "Back-face culling."},
      {.name = "--scene-lights",
       .value = "on|off",
       .choices = kOnOff,
       .help = "The file's own lights in place of the preset's directional lights (default "
               "off)."},
      {.name = "--lights",
       .value = "on|off",
       .choices = kOnOff,
       .help = "With off, the directional lights are dark and the environment alone lights the "
               "model."},
      {.name = "--environment",
       .value = "NAME",
       .choices = environments(),
       .help = "The lighting environment."},
      {.name = "--preset",
       .value = "NAME",
       .choices = presets(),
       .help = "The environment preset (background, light levels, exposure)."},
      {.name = "--background", .value = "#RRGGBB", .help = "Background colour."},
      {.name = "--transparent", .help = "Transparent background."},
      {.name = "--skybox", .help = "Show the environment behind the model."},
      {.name = "--hdri",
       .value = "NAME|FILE.hdr",
       .help = "Light by a built-in environment (dark, studio, outdoor) or a picture file."},
      {.name = "--hdri-rotation", .value = "DEG", .help = "Turn the environment."},
      {.name = "--exposure", .value = "X", .help = "Exposure."},
      {.name = "--contrast", .value = "X", .help = "Contrast."},
      {.name = "--tone-mapping",
       .value = "MODE",
       .choices = {"none", "aces", "filmic", "reinhard"},
       .help = "The curve from scene light to screen."},
      {.name = "--bloom", .value = "X", .help = "Bloom at this intensity."},
      {.name = "--vignette", .value = "X", .help = "Vignette at this weight."},
  };
  return p;
}

// Reads a decimal integer from min to max, both included, and gives nullopt for anything else.
// Empty text and numbers too large for long make std::stol throw, which ends in the same nullopt.
std::optional<int> whole(const std::string& v, int min, int max) {
  try {
    std::size_t used = 0;
    const long n = std::stol(v, &used);
    // std::stol stops at the first character it cannot use, so the count must equal the length:
    // "12px" gives 12 with used = 2 of 4 and is refused. The range test comes before the cast, so
    // the value is known to fit the caller's int limits.
    if (used != v.size() || n < min || n > max) return std::nullopt;
    return static_cast<int>(n);
  } catch (...) {
    return std::nullopt;
  }
}

// Like whole(), but for reals and without a range. std::stod accepts "inf" and "nan" as numbers,
// hence the isfinite test.
std::optional<double> number(const std::string& v) {
  try {
    std::size_t used = 0;
    const double x = std::stod(v, &used);
    if (used != v.size() || !std::isfinite(x)) return std::nullopt;
    return x;
  } catch (...) {
    return std::nullopt;
  }
}

// Fills `o` from the parsed options; a text saying what is wrong on a usage error.
std::optional<std::string> apply(const cli::Parsed& parsed, Options& o) {
  using Toggle = void (OmbrixViewerStore::*)(std::optional<bool>);
  // Switches that differ only in the store method they call. --lights is not among them because it
  // is kept in Options instead of being applied to the store.
  static const std::map<std::string, Toggle> kToggles = {
      {"--grid", &OmbrixViewerStore::toggleGrid},
      {"--axes", &OmbrixViewerStore::toggleAxes},
      {"--bounds", &OmbrixViewerStore::toggleBounds},
      {"--skeleton", &OmbrixViewerStore::toggleSkeleton},
      {"--culling", &OmbrixViewerStore::toggleBackfaceCulling},
      {"--scene-lights", &OmbrixViewerStore::toggleSceneLights},
  };
  // Values are taken in the order the parser lists them, so for a repeated option such as --jobs
  // the later one overwrites the earlier, and closures are queued in that same order.
  for (const auto& [option, v] : parsed.options) {
    const std::string& a = option->name;
    if (a == "--info") {
      o.info = true;
    } else if (a == "--thumbnail") {
      o.thumbnail = true;
    } else if (a == "--timings") {
      o.timings = true;
    } else if (a == "--lights") {
      o.lights = v == "on";
    } else if (a == "--rest-pose") {
      o.restPose = true;
    } else if (a == "--no-aa") {
      o.antiAliasing = false;
    } else if (a == "--no-program-cache") {
      o.programCache = false;
    } else if (a == "--no-environment-cache") {
      o.environmentCache = false;
    } else if (a == "--transparent") {
      o.settings.push_back([](OmbrixViewerStore& s) { s.setBackgroundTransparent(true); });
    } else if (a == "--skybox") {
      o.settings.push_back([](OmbrixViewerStore& s) { s.toggleSkybox(true); });
    } else if (a == "--hdri") {
      // The value is copied into the closure, here and in the branches below, because the closure
      // outlives the parsed command line that v refers to.
      o.settings.push_back([h = v](OmbrixViewerStore& s) { s.setHDRI(h); });
    } else if (a == "--tone-mapping") {
      o.settings.push_back([t = v](OmbrixViewerStore& s) { s.setToneMapping(t); });
    } else if (a == "--exposure" || a == "--contrast" || a == "--bloom" || a == "--vignette" ||
               a == "--hdri-rotation") {
      // Checked now rather than inside the closure, so a bad number is still reported as a usage
      // error.
      const auto x = number(v);
      if (!x) return a + " takes a number";
      // Capturing a by value copies the string itself, although a is a reference. The closure
      // therefore owns the option name it compares when it runs.
      o.settings.push_back([a, x = *x](OmbrixViewerStore& s) {
        if (a == "--exposure") s.setExposure(x);
        if (a == "--contrast") s.setContrast(x);
        if (a == "--hdri-rotation") s.setHDRIRotation(x);
        // Bloom and vignette are switched on as well as set, so giving a number is enough to see
        // the effect.
        if (a == "--bloom") {
          s.toggleBloom(true);
          s.setBloomIntensity(x);
        }
        if (a == "--vignette") {
          s.toggleVignette(true);
          s.setVignetteWeight(x);
        }
      });
    } else if (auto it = kToggles.find(a); it != kToggles.end()) {
      // f becomes an engaged optional, so the method receives a definite on or off, never an empty
      // argument. Any value other than "on" counts as off.
      o.settings.push_back([m = it->second, f = v == "on"](OmbrixViewerStore& s) { (s.*m)(f); });
    } else if (a == "--out") {
      o.out = v;
    } else if (a == "--out-dir") {
      o.outDir = v;
    } else if (a == "--jobs") {
      const auto n = whole(v, 1, kMaxJobs);
      if (!n) return "--jobs takes a number from 1 to 64";
      o.jobs = *n;
    } else if (a == "--size") {
      // A single number is a square, as file-manager thumbnailers ask for one.
      const auto x = v.find('x');
      // "800x600" splits at index 3 into 800 and 600, while "256" has no x and gives 256 for both
      // sides. "800x" leaves an empty height and "800x600x2" leaves "600x2"; whole() refuses both.
      auto w = whole(x == std::string::npos ? v : v.substr(0, x), 1, kMaxSize);
      auto h = x == std::string::npos ? w : whole(v.substr(x + 1), 1, kMaxSize);
      if (!w || !h) return "--size takes WIDTHxHEIGHT or SIZE, each 1 to 16384";
      o.width = *w;
      o.height = *h;
    } else if (a == "--frames") {
      auto n = whole(v, 1, 100000);
      if (!n) return "--frames takes a number from 1";
      o.frames = *n;
    } else if (a == "--animation" || a == "--camera") {
      // Indices start at 0, and whether the model really has that clip or camera cannot be known
      // here, since no model has been loaded.
      auto n = whole(v, 0, 1 << 20);
      if (!n) return a + " takes a number from 0";
      (a == "--animation" ? o.clip : o.camera) = *n;
    } else if (a == "--frame") {
      const auto f = number(v);
      if (!f) return "--frame takes a frame number";
      o.frame = *f;
    } else if (a == "--corrections") {
      o.correctionsFile = v;
    } else if (a == "--environment") {
      o.environment = v;
    } else if (a == "--view-mode") {
      o.settings.push_back([m = v](OmbrixViewerStore& s) { s.setViewMode(m); });
    } else if (a == "--preset") {
      o.settings.push_back([p = v](OmbrixViewerStore& s) { s.setPreset(p); });
    } else if (a == "--background") {
      o.settings.push_back([c = v](OmbrixViewerStore& s) { s.setBackgroundColor(c); });
    }
  }
  // From here on the checks look at the combination of options. They stop at the first problem, so
  // one message is reported at a time.
  o.models = parsed.operands;
  if (o.models.empty()) return "no model";
  // At least one kind of output is required, but --info may be combined with --out or --out-dir.
  if (!o.info && !o.out && !o.outDir) return "say --info, --out FILE.png or --out-dir DIR";
  if (o.out && o.outDir) return "--out and --out-dir exclude each other";
  if (o.out && o.models.size() > 1) return "--out takes one model; use --out-dir DIR for several";
  if (o.restPose && o.clip) return "--rest-pose and --animation exclude each other";
  return std::nullopt;
}

}  // namespace

// The table is built on the first call, which C++ makes thread-safe, and the reference stays valid
// until the program's static objects are destroyed.
const cli::Program& renderProgram() {
  static const cli::Program program = makeProgram();
  return program;
}

// When exitNow is set, the caller should print out or err and leave. After a failed apply() the
// options may be partly filled, so they must not be used then.
Request readCommandLine(const std::vector<std::string>& args) {
  const cli::Program& program = renderProgram();
  Request r;
  auto parsed = cli::parse(program, args);
  // Tested before apply(), so --help works without a model or an output option. If --version is
  // given too, help wins.
  if (parsed && parsed->has("--help")) {
    r.exitNow = 0;
    r.out = cli::helpText(program);
  } else if (parsed && parsed->has("--version")) {
    r.exitNow = 0;
    r.out = cli::versionText(program);
  } else if (!parsed) {
    r.exitNow = cli::kUsageError;
    // parsed holds an error only in this branch; the two tests above check it for success before
    // they use its value.
    r.err = cli::usageErrorText(program, parsed.error());
  } else if (auto problem = apply(*parsed, r.options)) {
    r.exitNow = cli::kUsageError;
    r.err = cli::usageErrorText(program, *problem);
  }
  return r;
}

}  // namespace ombrix::render
