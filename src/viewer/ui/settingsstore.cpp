/*
 * Reads and writes named texts in one group of an INI file, and builds the preferences and the
 * recent-files ring on top of them. Everything goes through value and setValue, which match key
 * names without regard to case. The batch writers set all their keys first and call sync once at
 * the end. Conversion between texts and typed preferences is left to the preference functions,
 * which get the locale's decimal separator from here.
 */
#include "viewer/ui/settingsstore.h"

#include <QLocale>
#include <QSettings>
#include <QStringList>

namespace qm {
namespace {

const QString kGroup = QStringLiteral("Setting");

// The preference functions take a single char, so a separator that is longer or not ASCII falls
// back to a point. A locale writing 1,5 gives a comma.
char decimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.size() == 1 && sep.at(0).unicode() < 128 ? static_cast<char>(sep.at(0).unicode()) : '.';
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Zendaloft")))
{
}

SettingsStore::SettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and the unique_ptr needs the complete
// type to delete it.
SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::value(const QString& key) const
{
    // Each beginGroup needs its endGroup, or the next call would look in a group nested inside
    // this one. That is why the loop leaves by break and not by return.
    m_settings->beginGroup(kGroup);
    std::optional<QString> result;
    const QStringList keys = m_settings->childKeys();
    for (const QString& k : keys) {
        // Without an exact match the loop runs to the end, so the last spelling in the list that
        // differs only in case supplies the value.
        if (k.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant v = m_settings->value(k);
        // A hand-written value with a comma comes back as a list; it was one text.
        result = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                       : v.toString();
        if (k == key)
            break;   // the exact spelling wins over another one left by hand
    }
    m_settings->endGroup();
    return result;
}

// Other spellings are removed before the write, so one name keeps one value: writing "LastDir"
// drops an existing "lastdir". The loop runs over a copy of the key list, which the removals don't
// disturb.
void SettingsStore::setValue(const QString& key, const QString& value)
{
    m_settings->beginGroup(kGroup);
    const QStringList keys = m_settings->childKeys();
    for (const QString& k : keys)
        if (k != key && k.compare(key, Qt::CaseInsensitive) == 0)
            m_settings->remove(k);
    m_settings->setValue(key, value);
    m_settings->endGroup();
}

bool SettingsStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

void SettingsStore::readPreferences(Preferences& prefs, const QString& programFolder) const
{
    // A key that is absent must stay distinct from one with an empty text, so the lookup passes
    // nullopt on. The view's size is given because a string_view need not end in a NUL.
    const PreferenceLookup lookup = [this](std::string_view key) -> std::optional<std::string> {
        const std::optional<QString> v = value(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
        if (!v)
            return std::nullopt;
        return v->toStdString();
    };
    ReadPreferences(lookup, programFolder.toStdString(), decimalSeparator(), prefs);
}

void SettingsStore::writePreferences(const Preferences& prefs, const QString& lastDir)
{
    for (const auto& [key, text] : PreferenceTexts(prefs, lastDir.toStdString(), decimalSeparator()))
        setValue(QString::fromStdString(key), QString::fromStdString(text));
    sync();
}

RecentRing SettingsStore::readRecent() const
{
    // Absent keys read as empty texts, so a new store gives four empty file slots and leaves
    // ParseFirstFile to turn an empty text into a start index.
    RecentRing ring;
    ring.FirstFile = ParseFirstFile(value(QStringLiteral("FirstFile")).value_or(QString()).toStdString());
    for (int i = 0; i < 4; ++i)
        ring.files[static_cast<std::size_t>(i)] =
            value(QStringLiteral("File%1").arg(i)).value_or(QString()).toStdString();
    return ring;
}

void SettingsStore::writeRecent(const RecentRing& ring)
{
    setValue(QStringLiteral("FirstFile"), QString::number(ring.FirstFile));
    // The slots are stored in ring order as File0 to File3, not in menu order; FirstFile is saved
    // with them because the order can't be told without it.
    for (int i = 0; i < 4; ++i)
        setValue(QStringLiteral("File%1").arg(i),
                 QString::fromStdString(ring.files[static_cast<std::size_t>(i)]));
    sync();
}

} // namespace qm
