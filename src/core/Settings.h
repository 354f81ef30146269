// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kelvo {

// The persistent user defaults: one INI file per user, shared by the SDK and its host.
// Tests point it at a file of their own with useFile().
class Settings {
public:
    static QVariant value(const QString &key, const QVariant &fallback = {});
    static bool contains(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    static void sync();

    // Redirects every later read and write to this file (empty: back to the default store).
    static void useFile(const QString &path);
    static QString fileName();

    // Values a host set from code for the runs it starts: read before the file's, never written
    // to it. Replaces the earlier ones; an empty map removes them.
    static void setHostValues(const QVariantMap &values);
    // A value the host set from code, never the file's; invalid when the host set none.
    static QVariant hostValue(const QString &key);

    // The keys that decide whom the SDK trusts: the authorities and pins of TLS, the origins a
    // link may have, cleartext, the token request's credentials, the face detector's file and the
    // camera. A build without the development facilities (no virtual camera) takes them from the
    // host's code only: found in the file, they are ignored, and each is named on the console
    // once. A development build still reads them from the file.
    static const QStringList &trustKeys();
    static bool fileMayDecideTrust();
};

} // namespace kelvo
