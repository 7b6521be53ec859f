#pragma once

#include "support/signed_in_fixture.h"

#include <QMainWindow>
#include <QSize>

#include <functional>
#include <memory>

class TessuroApp;

// The root view as the program builds it, on the fixture's services, in a
// window the fake window host shows: the sign-in and home screens, and what
// `install` adds (more screens, timings) before the first page shows.
std::unique_ptr<QMainWindow> openRootView(SignedInFixture& env, TessuroApp*& root,
                                          const std::function<void(TessuroApp&)>& install = {},
                                          QSize size = QSize(1280, 800));

// Waits until the silent start at launch, which finds no stored session,
// is over.
bool pastSilentStart(SignedInFixture& env);
