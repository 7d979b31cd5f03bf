#include "qt_ui/kit/iconos_qt.h"

#include "nucleo/fuentes.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

QIcon dibujar(const QString &emoji)
{
    // Fonts and pixmaps need a running GUI application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QIcon();
    QImage lienzo(LADO_DEL_ICONO, LADO_DEL_ICONO, QImage::Format_ARGB32_Premultiplied);
    if (lienzo.isNull())
        return QIcon();
    lienzo.fill(Qt::transparent);
    QPainter pintor(&lienzo);
    if (!pintor.isActive())
        return QIcon();
    pintor.setRenderHint(QPainter::TextAntialiasing, true);
    QFont letra(familia_instalada(QStringLiteral("Segoe UI Emoji")));
    letra.setPixelSize(int(LADO_DEL_ICONO * 0.78));
    pintor.setFont(letra);
    pintor.drawText(QRect(0, 0, LADO_DEL_ICONO, LADO_DEL_ICONO), Qt::AlignCenter, emoji);
    pintor.end();
    return QIcon(QPixmap::fromImage(lienzo));
}

} // namespace

QIcon icono_para_emoji(const QString &emoji)
{
    // Interface thread only, like every widget: no lock.
    static QHash<QString, QIcon> cache;
    const auto hallado = cache.constFind(emoji);
    if (hallado != cache.constEnd())
        return *hallado;
    QIcon icono;
    // An icon that cannot be drawn is left out; the window shows without it.
    try {
        icono = dibujar(emoji);
    } catch (...) {
        icono = QIcon();
    }
    cache.insert(emoji, icono);
    return icono;
}

void poner_icono_ventana(QWidget *ventana, const QString &emoji)
{
    if (!ventana)
        return;
    try {
        ventana->setWindowIcon(icono_para_emoji(emoji));
    } catch (...) {
        // A window without its icon still opens.
    }
}
