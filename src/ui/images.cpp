#include "ui/images.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

// The pictures are a resource of a static library: nothing would pull its object file into a
// program unless it is referenced, so it is registered before the first picture is made.
static void registerPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace qm {
namespace {

// The inactive look: grey and faded, so that an unavailable button reads as such on light and
// dark panels alike.
QImage greyed(const QImage& source)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int g = 90 + qGray(c) * 130 / 255;
            line[x] = qRgba(g, g, g, qAlpha(c) * 55 / 100);
        }
    }
    return img;
}

// One of the program's own pictures: an SVG file of the resource, drawn square and centred at
// any size, greyed in its inactive look and when disabled.
class PictureEngine final : public QIconEngine {
public:
    PictureEngine(std::shared_ptr<QSvgRenderer> svg, bool inactive) : m_svg(std::move(svg)), m_inactive(inactive) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = render(rect.size() * dpr, mode);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return render(size, mode); }

    QIconEngine* clone() const override { return new PictureEngine(m_svg, m_inactive); }

    // A file missing from the resource or not readable as SVG makes a null icon.
    bool isNull() override { return !m_svg->isValid(); }

private:
    QPixmap render(const QSize& size, QIcon::Mode mode) const
    {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            const qreal side = std::min(size.width(), size.height());
            m_svg->render(&p, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side));
        }
        if (m_inactive || mode == QIcon::Disabled)
            return QPixmap::fromImage(greyed(img));
        return QPixmap::fromImage(img);
    }

    std::shared_ptr<QSvgRenderer> m_svg;
    bool m_inactive;
};

// A theme icon shown in its inactive look, in every mode.
class InactiveThemeEngine final : public QIconEngine {
public:
    explicit InactiveThemeEngine(QIcon base) : m_base(std::move(base)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), QIcon::Normal, QIcon::Off));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(greyed(m_base.pixmap(size).toImage()));
    }
    QIconEngine* clone() const override { return new InactiveThemeEngine(m_base); }

private:
    QIcon m_base;
};

QIcon ownPicture(const char* file, bool inactive = false)
{
    static const bool registered = (registerPictures(), true);
    (void)registered;
    auto svg = std::make_shared<QSvgRenderer>(QStringLiteral(":/pictures/") + QLatin1String(file));
    return QIcon(new PictureEngine(std::move(svg), inactive));
}

struct Picture {
    const char* theme; // freedesktop icon name; nullptr when no standard name fits
    const char* file;  // the program's own picture in the resource
};

// Toolbar list. 20 to 23 repeat 5, 6, 15 and 8 in their inactive look.
const Picture kToolbar[kToolbarImageCount + 1] = {
    {nullptr, nullptr},
    {"document-new", "new.svg"},                     // 1 New Task
    {"document-open", "folder-open.svg"},            // 2 Open Task
    {"document-save", "save.svg"},                   // 3 Save Task
    {"document-save-as", "save-as.svg"},             // 4
    {"document-import", "import.svg"},               // 5 Import File
    {"folder-new", "add-task.svg"},                  // 6 Add Task
    {"edit-copy", "copy.svg"},                       // 7
    {"media-playback-start", "run.svg"},             // 8 Run Task
    {"edit-delete", "delete.svg"},                   // 9 Delete Task Or File
    {"edit-find", "find.svg"},                       // 10
    {"preferences-desktop-font", "font.svg"},        // 11
    {"window-new", "open-it.svg"},                   // 12 Open It
    {nullptr, "strict-drag.svg"},                    // 13 Strict Drag
    {"text-html", "show-html.svg"},                  // 14 Show Html
    {"document-properties", "edit-task.svg"},        // 15 Edit Task
    {"format-justify-fill", "wrap.svg"},             // 16
    {"help-contents", "help.svg"},                   // 17
    {"go-home", "home.svg"},                         // 18
    {"help-about", "about.svg"},                     // 19
    {"document-import", "import.svg"},               // 20 Import File, inactive
    {"folder-new", "add-task.svg"},                  // 21 Add Task, inactive
    {"document-properties", "edit-task.svg"},        // 22 Edit Task, inactive
    {"media-playback-start", "run.svg"},             // 23 Run Task, inactive
    {"edit-paste", "paste.svg"},                     // 24
    {"view-sort-ascending", "sort.svg"},             // 25 Sort File
    {"edit-rename", "set-title.svg"},                // 26 Select To Filename
};

const Picture kTree[kTreeImageCount + 1] = {
    {nullptr, nullptr},
    {"image-x-generic", "image-file.svg"},           // 1 .BMP
    {"package-x-generic", "archive.svg"},            // 2 .ZIP
    {"application-x-executable", "executable.svg"},  // 3 .EXE
    {"help-browser", "help-book.svg"},               // 4 .CHM
    {"image-x-generic", "image-file.svg"},           // 5 .JPG
    {"image-x-generic", "image-file.svg"},           // 6 .GIF
    {"audio-x-generic", "audio.svg"},                // 7 .MP3
    {"audio-x-generic", "audio.svg"},                // 8 .MID
    {"audio-x-generic", "audio.svg"},                // 9 .WAV
    {"text-html", "html-file.svg"},                  // 10 .HTM, HTML
    {"text-x-generic", "text-file.svg"},             // 11 .TXT
    {"folder", "folder.svg"},                        // 12 group
    {"folder-open", "folder-open.svg"},              // 13 group, selected
};

const bool g_ownOnly = qEnvironmentVariableIntValue("QUILLMERE_DRAWN_ICONS") == 1;

bool isInactiveImage(int index) { return index >= 20 && index <= 23; }

bool themeHas(const char* name)
{
    return !g_ownOnly && name != nullptr && QIcon::hasThemeIcon(QString::fromLatin1(name));
}

QIcon fromList(const Picture& pic, bool inactive)
{
    if (!themeHas(pic.theme))
        return ownPicture(pic.file, inactive);
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(pic.theme));
    return inactive ? QIcon(new InactiveThemeEngine(themed)) : themed;
}

} // namespace

QIcon drawnToolbarImage(int index)
{
    if (index < 1 || index > kToolbarImageCount)
        return {};
    return ownPicture(kToolbar[index].file, isInactiveImage(index));
}

QIcon drawnTreeImage(int index)
{
    if (index < 1 || index > kTreeImageCount)
        return {};
    return ownPicture(kTree[index].file);
}

QIcon toolbarImage(int index)
{
    if (index < 1 || index > kToolbarImageCount)
        return {};
    return fromList(kToolbar[index], isInactiveImage(index));
}

QIcon treeImage(int index)
{
    if (index < 1 || index > kTreeImageCount)
        return {};
    return fromList(kTree[index], false);
}

QIcon unlistedFileImage()
{
    static const QIcon icon =
        themeHas("text-x-generic") ? QIcon::fromTheme(QStringLiteral("text-x-generic")) : ownPicture("sheet.svg");
    return icon;
}

QIcon blankTreeImage()
{
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

QIcon previewImage()
{
    return fromList({"document-print-preview", "preview.svg"}, false);
}

QIcon applicationImage()
{
    return ownPicture("quillmere.svg");
}

} // namespace qm
