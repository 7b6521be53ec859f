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

// Every feature screen installed as the program's start installs them, for
// `openRootView`'s `install`.
void installEveryScreen(TessuroApp& app, Services& services);
// The root view with every feature screen, exposed, past the silent start and
// signed in as the fixture's administrator; null when any of it failed.
std::unique_ptr<QMainWindow> openSignedInWithEveryScreen(SignedInFixture& env, TessuroApp*& root);
// Turns the event loop for `ms`, deferred deletions included, so that a
// page's answers land and its idle work runs.
void settleFor(int ms);

// Waits until the silent start at launch, which finds no stored session,
// is over.
bool pastSilentStart(SignedInFixture& env);
