#pragma once

#include "features/quendra/cores_do_quendra.h"

#include <QCoro/QCoroTask>

class QWidget;
class QuendraDocsController;

// The "Gerar documento" dialog over the document assistant's window: one
// step at a time of the controller's state (catalogue, seed, wait, form and
// the later steps). Its own state lives only while it is open.
class QuendraDocumentosModal {
public:
    // Shows the dialog over `sobre`'s window and returns once it closed
    // (click outside, Esc, or a close button), or once `sobre` is gone.
    static QCoro::Task<void> abrir(QWidget* sobre, QuendraDocsController& controlador, CoresDoQuendra cores);
};
