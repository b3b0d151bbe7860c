// libmpv is opened the first time a player or the duration probe needs it, not when the
// program starts: with the codecs it brings it adds some 40 MB of resident pages, and most
// of the time spent loading libraries before main, to sessions that may never play a video.
// These are the functions of its client and render interfaces the program calls, under
// their own names, each resolved in the library once; without the library a player cannot
// be made (mpv_create gives null) and nothing else of it is reached.

#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace {

void* library() {
    static void* const handle = [] {
        const std::string name = "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
        return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return handle;
}

template <typename F>
F resolve(const char* name) {
    void* const handle = library();
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

}  // namespace

// Each forwards to the library's own function, or answers as a failure would without it.
#define KV_MPV_FORWARD(name) static const auto real = resolve<decltype(&::name)>(#name);

extern "C" {

unsigned long mpv_client_api_version(void) {
    KV_MPV_FORWARD(mpv_client_api_version)
    return real ? real() : 0;
}

const char* mpv_error_string(int error) {
    KV_MPV_FORWARD(mpv_error_string)
    return real ? real(error) : "libmpv could not be loaded";
}

mpv_handle* mpv_create(void) {
    KV_MPV_FORWARD(mpv_create)
    return real ? real() : nullptr;
}

int mpv_initialize(mpv_handle* ctx) {
    KV_MPV_FORWARD(mpv_initialize)
    return real(ctx);
}

void mpv_terminate_destroy(mpv_handle* ctx) {
    KV_MPV_FORWARD(mpv_terminate_destroy)
    real(ctx);
}

int mpv_set_option(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
    KV_MPV_FORWARD(mpv_set_option)
    return real(ctx, name, format, data);
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
    KV_MPV_FORWARD(mpv_set_option_string)
    return real(ctx, name, data);
}

int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
    KV_MPV_FORWARD(mpv_set_property_string)
    return real(ctx, name, data);
}

int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args) {
    KV_MPV_FORWARD(mpv_command_async)
    return real(ctx, reply_userdata, args);
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name,
                         mpv_format format) {
    KV_MPV_FORWARD(mpv_observe_property)
    return real(mpv, reply_userdata, name, format);
}

int mpv_request_log_messages(mpv_handle* ctx, const char* min_level) {
    KV_MPV_FORWARD(mpv_request_log_messages)
    return real(ctx, min_level);
}

mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) {
    KV_MPV_FORWARD(mpv_wait_event)
    return real(ctx, timeout);
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
    KV_MPV_FORWARD(mpv_set_wakeup_callback)
    real(ctx, cb, d);
}

int mpv_render_context_create(mpv_render_context** res, mpv_handle* mpv, mpv_render_param* params) {
    KV_MPV_FORWARD(mpv_render_context_create)
    return real(res, mpv, params);
}

void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn callback,
                                            void* callback_ctx) {
    KV_MPV_FORWARD(mpv_render_context_set_update_callback)
    real(ctx, callback, callback_ctx);
}

uint64_t mpv_render_context_update(mpv_render_context* ctx) {
    KV_MPV_FORWARD(mpv_render_context_update)
    return real(ctx);
}

int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
    KV_MPV_FORWARD(mpv_render_context_render)
    return real(ctx, params);
}

void mpv_render_context_free(mpv_render_context* ctx) {
    KV_MPV_FORWARD(mpv_render_context_free)
    real(ctx);
}

}  // extern "C"
