#pragma once
// Answers every modal window that opens while it lives, and keeps what each one said: the title,
// the text of a message box, the class of a dialog. By default a message box is answered with its
// default button and any other dialog is rejected; a test can answer windows of a given title
// its own way.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

struct VentanaVista
{
    QString titulo;
    QString texto;
    QString clase;
};

class VigilanteDeModales
{
public:
    VigilanteDeModales()
    {
        QObject::connect(&reloj_, &QTimer::timeout, [this] { mirar(); });
        reloj_.start(5);
    }

    // The answer to give to windows with this title (the widget is still open when it runs).
    void al_abrirse(const QString &titulo, std::function<void(QWidget *)> respuesta)
    {
        respuestas_[titulo] = std::move(respuesta);
    }

    QList<VentanaVista> vistas;

    QStringList titulos() const
    {
        QStringList t;
        for (const VentanaVista &v : vistas)
            t << v.titulo;
        return t;
    }
    // The text of the first message box with that title, or a null text.
    QString texto_de(const QString &titulo) const
    {
        for (const VentanaVista &v : vistas)
            if (v.titulo == titulo)
                return v.texto;
        return QString();
    }
    int cuantas(const QString &titulo) const { return int(titulos().count(titulo)); }

    static void pulsar(QWidget *ventana, const QString &texto_boton)
    {
        for (QPushButton *b : ventana->findChildren<QPushButton *>())
            if (b->text() == texto_boton) {
                b->click();
                return;
            }
    }

private:
    void mirar()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("_atendido").toBool())
            return;
        modal->setProperty("_atendido", true);
        VentanaVista vista{modal->windowTitle(), QString(),
                           QString::fromLatin1(modal->metaObject()->className())};
        if (auto *caja = qobject_cast<QMessageBox *>(modal))
            vista.texto = caja->text();
        vistas << vista;
        const auto it = respuestas_.find(vista.titulo);
        if (it != respuestas_.end()) {
            it->second(modal);
            return;
        }
        if (auto *caja = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *b = caja->defaultButton())
                b->click();
            else
                caja->close();
        } else if (auto *dialogo = qobject_cast<QDialog *>(modal)) {
            dialogo->reject();
        } else {
            modal->close();
        }
    }

    QTimer reloj_;
    std::map<QString, std::function<void(QWidget *)>> respuestas_;
};
