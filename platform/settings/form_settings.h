// Per-form settings kept between runs: the form's placement and named boolean and
// integer values. Every routine but FormRegistryKey opens its own store accessor and
// closes it before returning; nothing stays open between calls, nothing is cached.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

// "Software\Zarvo[\<application title>]\<form class name without its first four characters>".
// The title is read at every call, so it must be set before the first use.
QString FormRegistryKey(const QWidget& form);

// Applies the stored placement: maximised, or the stored outer width, height, left and top
// (each only when stored), the size held to the form's minimum, the place brought onto the
// nearest screen when it lies off every screen. No stored key: no change.
void LoadFormPlacement(QWidget& form);
// outer as it is when a screen holds it whole; else moved onto the nearest screen's free
// area (its top-left corner on that area when it is larger than the area).
QRect OnNearestScreen(const QRect& outer);
// Stores "Maximized"; when the form is not maximised also its outer width, height, left, top.
void SaveFormPlacement(const QWidget& form);

// A stored number read as a boolean (not 0); false when absent or unreadable.
bool ReadFormBool(const QWidget& form, const QString& name);
void WriteFormBool(const QWidget& form, const QString& name, bool value);
// The stored 32-bit number, or fallback when absent or unreadable.
int32_t ReadFormInteger(const QWidget& form, const QString& name, int32_t fallback);
void WriteFormInteger(const QWidget& form, const QString& name, int32_t value);

// The same store for a value read before its form exists (the group is the form class name
// without its first four characters, "DicMain" for TfrmDicMain).
int32_t ReadGroupInteger(const QString& group, const QString& name, int32_t fallback);
void WriteGroupInteger(const QString& group, const QString& name, int32_t value);
