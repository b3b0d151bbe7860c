#pragma once

#include <chrono>

#include "toolkit/ui/navigation/page_route.h"

// A page route whose screen fades in when it is pushed.
class FadePageRoute : public kv::PageRoute {
    Q_OBJECT
public:
    FadePageRoute(kv::ScreenBuilder builder, std::chrono::milliseconds duration,
                  kv::RouteSettings settings = {});

protected:
    void install(kv::Navigator& navigator) override;

private:
    std::chrono::milliseconds duration_;
};
