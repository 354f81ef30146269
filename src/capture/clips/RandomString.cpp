// SPDX-License-Identifier: Apache-2.0
#include "capture/clips/RandomString.h"

#include <QRandomGenerator>

namespace kelvo {

QString randomString(int length)
{
    Q_ASSERT(length >= 0);
    static const QLatin1StringView alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString text;
    text.reserve(std::max(0, length));
    // The reserve is clamped at zero so a negative length cannot reach reserve when the assert is
    // compiled out; each character is an independent draw from the 62 letters and digits.
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return text;
}

} // namespace kelvo
