/*
 * Holds a flag and a text that several views share; setting an equal value emits nothing, which
 * ends the echo between views that mirror it.
 */
#include "features/hub/hub_state.h"

SharedFlag::SharedFlag(bool initial, QObject* parent) : QObject(parent), m_value(initial) {}

void SharedFlag::set(bool value) {
    if (value == m_value) return;
    m_value = value;
    Q_EMIT changed(m_value);
}

SharedText::SharedText(QString initial, QObject* parent) : QObject(parent), m_value(std::move(initial)) {}

void SharedText::set(const QString& value) {
    if (value == m_value) return;
    m_value = value;
    Q_EMIT changed(m_value);
}
