#pragma once

// Markers handed to the catalogue holders' loads; the loads accept them and use nothing.
struct LoadContext {
    virtual ~LoadContext() = default;
};

// What the admin upload list passes.
struct AdminContext : LoadContext {};
