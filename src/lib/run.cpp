#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ai_image.hpp"
#include "embedded.hpp"
#include "host.hpp"
#include "icon.hpp"

namespace velmora {

fw::Context application_context() {
  auto ctx = fw::parse_context(embedded::config_json(), embedded::acl_json(), embedded::assets());
  if (!ctx) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", ctx.error().c_str());
    std::exit(101);
  }
  return std::move(*ctx);
}

void setup_hook(fw::App& app, std::optional<std::string> startup_document) {
  // Nothing here may stop the start.
  if (startup_document) {
    if (valid_utf8(*startup_document)) queue_pending_open(std::move(*startup_document));
    else tell_unopenable(app, *startup_document);
  }
  // The icon registration writes files and runs the cache tools (about 100 ms);
  // off the main thread, the window and page start without waiting for it.
  std::thread([] { register_document_icon(); }).detach();
}

namespace {

struct ContextJob {
  fw::Context result;
};

void* build_context(void* data) {
  static_cast<ContextJob*>(data)->result = application_context();
  return nullptr;
}

[[noreturn]] void fatal(const std::string& what) {
  std::fprintf(stderr, "Vel Velmora 启动失败: %s\n", what.c_str());
  std::fflush(stderr);
  std::exit(101);
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> args;
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
  std::optional<std::string> startup_document = find_markdown_arg(args);
  // Queued as an absolute path: the page keeps it in its recent list, where a
  // relative one would mean another file once started from another folder.
  if (startup_document) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (!ec)
      if (auto abs = absolute_against(*startup_document, cwd.string())) startup_document = std::move(abs);
  }

  // The window-event hook needs the application, which exists only once built.
  fw::App* app_handle = nullptr;
  fw::Builder builder;
  builder.plugin(fw::single_instance_plugin(on_second_instance))
      .plugin(fw::updater_plugin())
      .plugin(fw::process_plugin())
      .plugin(fw::dialog_plugin())
      .plugin(fw::fs_plugin())
      .plugin(fw::opener_plugin())
      .plugin(fw::clipboard_plugin());
  builder.setup([doc = std::move(startup_document)](fw::App& app) mutable { setup_hook(app, std::move(doc)); })
      .on_window_event([&app_handle](fw::Window& w, fw::WindowEvent& ev) { on_window_event_hook(app_handle, w, ev); })
      .invoke_handler(command_handler)
      .options(fw::RunOptions{.automation = automation});

  // The context is built on a thread with a large stack, as the manifest parser
  // may recurse deeply.
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, build_context, &job) != 0) fatal("cannot start the context thread");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);

  auto app = builder.build(std::move(job.result));
  if (!app) fatal(app.error());
  app_handle = app->get();
  // With --automation the WebDriver hands the program exactly this argument;
  // GApplication must not see it as an unknown option.
  int status = fw::run(**app, argc, argv);
  // A pipeline run going on now would have nothing left to limit it.
  ai_image::end_all_runs(std::chrono::seconds(2));
  // Kept until the process ends: a pipeline run may still be sending its
  // lines from the blocking pool, through this application.
  app->release();
  return status;
}

}  // namespace velmora
