#pragma once

// The engine's C interface, shared by both hosts. The host creates an engine from its
// settings, wraps it in a view controller, registers its plugins, embeds the view and
// shows its window when the engine has produced a frame. The engine loads the app
// library and runs its entry point once, on the UI thread, after control returns to
// the event loop, so plugins registered right after creation are there when it runs.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvEngine KvEngine;
typedef struct KvViewController KvViewController;
typedef struct KvView KvView;
typedef struct KvPluginRegistrar KvPluginRegistrar;

// Paths are UTF-8; relative ones are resolved against the folder of the executable.
typedef struct KvEngineSettings {
    const char* asset_folder;
    const char* i18n_data_path;
    const char* app_library_path;
    // The app library's entry-point symbol; null or empty runs "korvane_main".
    const char* entry_point;
    int entry_point_argc;
    const char* const* entry_point_argv;
    int option_a;
    int option_b;
} KvEngineSettings;

// The app library's entry point: runs once on the UI thread with the UTF-8 arguments.
typedef void (*KvEntryPoint)(int argc, const char* const* argv);

typedef void (*KvFrameCallback)(void* user_data);

// Copies the settings. Null when they are unusable (no app library path).
KvEngine* kv_engine_create(const KvEngineSettings* settings);

// Takes ownership of the engine, also on failure. Loads the app library and finds its
// entry point; when either is missing, writes "Failed to create view controller." to
// standard error and returns null. The size is in physical pixels.
KvViewController* kv_view_controller_create(int width, int height, KvEngine* engine);

// Destroys the view and its engine.
void kv_view_controller_destroy(KvViewController* controller);

KvEngine* kv_view_controller_get_engine(KvViewController* controller);
KvView* kv_view_controller_get_view(KvViewController* controller);

// Produces a frame even when nothing changed.
void kv_view_controller_force_redraw(KvViewController* controller);

// Windows: offers a top-level window message to the engine first. Answers whether the
// engine handled it, with the result in *result. Never handles one on Linux.
bool kv_view_controller_handle_top_level_message(KvViewController* controller, void* window,
                                                 uint32_t message, uintptr_t wparam,
                                                 intptr_t lparam, intptr_t* result);

// The view's native handle: a QWidget* on Linux, an HWND on Windows.
void* kv_view_get_native_handle(KvView* view);

void kv_engine_reload_system_fonts(KvEngine* engine);

// Runs `callback` once, after the engine has produced its next frame.
void kv_engine_set_next_frame_callback(KvEngine* engine, KvFrameCallback callback,
                                       void* user_data);

// The registrar under which one plugin registers. The order of these calls is the
// plugins' registration order.
KvPluginRegistrar* kv_engine_get_plugin_registrar(KvEngine* engine, const char* plugin_name);

// The DPI of a monitor (a QScreen* on Linux, null for the primary one); 96 is 100 %.
uint32_t kv_get_dpi_for_monitor(void* monitor);

// Re-reads the standard streams after the host changed the console.
void kv_resync_output_streams(void);

#ifdef __cplusplus
}
#endif
