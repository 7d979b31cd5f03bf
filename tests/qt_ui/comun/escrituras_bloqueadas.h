#pragma once
// Another register holds the shop file's write lock longer than the store waits, while a window
// writes: the table of a wing's writing actions and what every row must show. Each action says
// so in a sentence under its window's title, keeps the window open with what was typed, writes
// nothing and leaves no transaction open; once the lock goes, the same window writes.

#include "comun/candado_ajeno.h"
#include "database/database.h"
#include "qt_ui/comun/modales.h"

#include <QAbstractButton>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

inline const QString TEXTO_DE_BASE_OCUPADA = QStringLiteral("La base de datos está ocupada");

// One writing action: the window with its fields filled, the button, what it asks first, the
// title of its failure, the rows it would write ("tabla WHERE …" for COUNT(*)) and what the window
// keeps of what was typed.
struct Escritura
{
    const char *nombre;
    std::function<QWidget *()> abrir;
    std::function<QAbstractButton *(QWidget *)> boton;
    QStringList preguntas;
    QString titulo;
    QString tabla;
    std::function<bool(QWidget *)> conserva;
    // How the rows counted in `tabla` change once it writes (a removal takes one away).
    int cambio = 1;
    // A dialog the action opens on top, answered by hand (its title, what to do with it).
    QList<std::pair<QString, std::function<void(QWidget *)>>> respuestas = {};
};

inline void responder_si(QWidget *w)
{
    if (auto *caja = qobject_cast<QMessageBox *>(w); caja && caja->button(QMessageBox::Yes))
        caja->button(QMessageBox::Yes)->click();
}

// "Sí" to the questions of the action, and the answers it scripts for the dialogs it opens.
inline void contestar(VigilanteDeModales &vigilante, const Escritura &e)
{
    for (const QString &p : e.preguntas)
        vigilante.al_abrirse(p, responder_si);
    for (const auto &[titulo, respuesta] : e.respuestas)
        vigilante.al_abrirse(titulo, respuesta);
}

// Every row in order, on the shop file at `ruta` whose store is `db`; `contar` counts rows.
inline void comprobar_escrituras(const QList<Escritura> &escrituras, const QString &ruta,
                                 Database &db, const std::function<qint64(const QString &)> &contar)
{
    for (const Escritura &e : escrituras) {
        SCOPED_TRACE(e.nombre);
        std::unique_ptr<QWidget> ventana(e.abrir());
        ventana->show();
        const qint64 antes = contar(e.tabla);
        {
            CandadoAjeno candado(ruta);
            VigilanteDeModales vigilante;
            contestar(vigilante, e);
            QAbstractButton *boton = e.boton(ventana.get());
            ASSERT_NE(boton, nullptr);
            ASSERT_TRUE(boton->isEnabled());
            boton->click();
            EXPECT_EQ(vigilante.cuantas(e.titulo), 1)
                << vigilante.titulos().join(u'|').toStdString() << ": "
                << vigilante.texto_de(vigilante.titulos().value(0)).toStdString();
            EXPECT_TRUE(vigilante.texto_de(e.titulo).contains(TEXTO_DE_BASE_OCUPADA))
                << vigilante.texto_de(e.titulo).toStdString();
            EXPECT_TRUE(ventana->isVisible());
            EXPECT_TRUE(e.conserva(ventana.get()));
            EXPECT_EQ(contar(e.tabla), antes);
            EXPECT_FALSE(db.conn->en_transaccion());
        }
        // The lock is gone: the same window, as it was left, now writes.
        VigilanteDeModales vigilante;
        contestar(vigilante, e);
        e.boton(ventana.get())->click();
        EXPECT_EQ(vigilante.cuantas(e.titulo), 0) << vigilante.texto_de(e.titulo).toStdString();
        EXPECT_EQ(contar(e.tabla), antes + e.cambio);
    }
}
