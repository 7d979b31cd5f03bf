#pragma once
// Helpers of the start-up tests: images on disk, message boxes read and answered as they open.

#include "qt_ui/comun/esperas.h"

#include <QAbstractButton>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

// What a message box showed.
struct CajaVista
{
    bool vista = false;
    QString titulo;
    QString texto;
};

// When the next modal is a message box, records it and presses the button `boton` (Aceptar, Sí,
// No…). `despues` runs after the answer has been queued.
inline void responder_caja(CajaVista *vista, QMessageBox::StandardButton boton = QMessageBox::Ok,
                           std::function<void()> despues = {})
{
    al_abrirse_el_modal([vista, boton, despues](QWidget *w) {
        auto *caja = qobject_cast<QMessageBox *>(w);
        if (caja) {
            vista->vista = true;
            vista->titulo = caja->windowTitle();
            vista->texto = caja->text();
            if (QAbstractButton *b = caja->button(boton))
                b->click();
            else
                caja->reject();
        }
        if (despues)
            despues();
    });
}

// While it lives, closes every modal window that opens and keeps its title: a call that must
// not ask anything returns even when it wrongly does. Stops with the test.
class VigiaDeModales
{
public:
    VigiaDeModales()
    {
        QObject::connect(&reloj_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                vistos.append(modal->windowTitle());
                modal->close();
            }
        });
        reloj_.start(5);
    }
    QStringList vistos;

private:
    QTimer reloj_;
};

// A PNG of the given size, filled with one colour.
inline bool escribir_png(const QString &ruta, int ancho, int alto, QColor color = Qt::darkCyan)
{
    QImage imagen(ancho, alto, QImage::Format_ARGB32);
    imagen.fill(color);
    return imagen.save(ruta, "PNG");
}

inline bool escribir_texto(const QString &ruta, const QByteArray &contenido)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(contenido) == contenido.size();
}

inline QByteArray leer_bytes(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
