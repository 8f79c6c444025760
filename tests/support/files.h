#pragma once
// Whole files in a test's temporary folder, read and written in one go, and
// the system's own words for an error, as failures quote them.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QIODevice>
#include <QString>
#include <cstring>
#include <gtest/gtest.h>

inline QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void store(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file of random bytes, as a dump whose every byte differs from run to run.
inline QByteArray storeRandomBytes(const QString &path, qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    store(path, bytes);
    return bytes;
}
