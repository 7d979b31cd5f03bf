#pragma once
// Drives a chain of modal windows: each new modal window that shows up gets the next step of
// the script, and what each one said is kept for the test to check. Steps run one event-loop
// turn after the window appears, so a step may open a further modal window itself.

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

struct ModalVisto
{
    QString clase;
    QString titulo;
    QString texto; // a message box's text
};

class GuionDeModales
{
public:
    using Paso = std::function<void(QWidget *)>;

    explicit GuionDeModales(QList<Paso> pasos) : estado_(std::make_shared<Estado>())
    {
        estado_->pasos = std::move(pasos);
        estado_->cronometro.start();
        auto estado = estado_;
        QObject::connect(&estado_->reloj, &QTimer::timeout, [estado] { mirar(estado); });
        estado_->reloj.start(5);
    }
    ~GuionDeModales() { estado_->reloj.stop(); }

    const QList<ModalVisto> &vistos() const { return estado_->vistos; }
    bool terminado() const { return estado_->siguiente >= estado_->pasos.size(); }

    // Steps of common use.
    static Paso responder(QMessageBox::StandardButton boton)
    {
        return [boton](QWidget *w) {
            if (auto *caja = qobject_cast<QMessageBox *>(w); caja && caja->button(boton))
                caja->button(boton)->click();
            else
                w->close();
        };
    }
    static Paso aceptar() { return responder(QMessageBox::Ok); }
    static Paso si() { return responder(QMessageBox::Yes); }
    static Paso no() { return responder(QMessageBox::No); }
    static Paso elegir_archivo(const QString &ruta)
    {
        return [ruta](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d) {
                w->close();
                return;
            }
            d->selectFile(ruta);
            // selectFile leaves the name field alone while it has the focus.
            if (auto *nombre = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nombre->setText(ruta);
            static_cast<QDialog *>(d)->accept();
        };
    }
    static Paso cancelar()
    {
        return [](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        };
    }
    static Paso entero(int valor)
    {
        return [valor](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            if (!d) {
                w->close();
                return;
            }
            d->setIntValue(valor);
            d->accept();
        };
    }
    static Paso color(const QColor &c)
    {
        return [c](QWidget *w) {
            auto *d = qobject_cast<QColorDialog *>(w);
            if (!d) {
                w->close();
                return;
            }
            d->setCurrentColor(c);
            d->accept();
        };
    }

private:
    struct Estado
    {
        QList<Paso> pasos;
        qsizetype siguiente = 0;
        QList<QPointer<QWidget>> atendidos;
        QList<ModalVisto> vistos;
        QTimer reloj;
        QElapsedTimer cronometro;
    };

    static void mirar(const std::shared_ptr<Estado> &e)
    {
        if (e->siguiente >= e->pasos.size() || e->cronometro.elapsed() > 15000) {
            e->reloj.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // A window that only says what is being waited for takes no step: it goes by itself.
        if (modal->property("sin_respuesta").toBool())
            return;
        for (const QPointer<QWidget> &a : std::as_const(e->atendidos)) {
            if (a == modal)
                return;
        }
        e->atendidos.append(modal);
        ModalVisto visto{QString::fromLatin1(modal->metaObject()->className()),
                         modal->windowTitle(), QString()};
        if (auto *caja = qobject_cast<QMessageBox *>(modal))
            visto.texto = caja->text();
        e->vistos.append(visto);
        Paso paso = e->pasos[e->siguiente++];
        QPointer<QWidget> destino(modal);
        QTimer::singleShot(0, [paso, destino] {
            if (destino)
                paso(destino);
        });
    }

    std::shared_ptr<Estado> estado_;
};
