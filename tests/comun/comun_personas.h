#pragma once
// Fixtures of the employee, customer, supplier and printer tests.

#include "comun/comun.h"
#include "comun/espera_del_candado.h"

#include <QRegularExpression>
#include <functional>
#include <thread>
#include <vector>

// Expects `accion` to be refused with exactly `frase`.
#define EXPECT_RECHAZO(accion, frase)                                                              \
    do {                                                                                           \
        try {                                                                                      \
            accion;                                                                                \
            ADD_FAILURE() << "no se rechazó; se esperaba: " << QString(frase).toStdString();       \
        } catch (const ErrorValidacion &e) {                                                       \
            EXPECT_EQ(e.mensaje(), QString(frase));                                                \
        }                                                                                          \
    } while (0)

class ConPersonas : public ConBaseDatos
{
protected:
    qint64 contar(const char *tabla)
    {
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla))
            .toLongLong();
    }
    // A statement of the test's own, committed at once, as another program would leave it.
    void sql(const QString &sentencia, const QVariantList &parametros = {})
    {
        db->conn->ejecutar(sentencia, parametros);
        db->conn->commit();
    }
    std::optional<Fila> ultima_auditoria()
    {
        return db->conn->uno(QStringLiteral("SELECT * FROM auditoria ORDER BY id DESC LIMIT 1"));
    }

    // Runs every task on its own thread with its own Database on the same file, all started
    // while another connection holds the write lock, so they reach the database together.
    // Each task's refusal sentence ("" when it went through) comes back in task order.
    QStringList a_la_vez(const std::vector<std::function<void(Database &)>> &tareas)
    {
        Database candado(ruta);
        candado.conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
        QStringList salidas(int(tareas.size()));
        // Each task's wait for the lock, once its thread has its Database; the lock goes only
        // when every task waits for it (or ended without asking), however slow the machine.
        std::vector<std::atomic<EsperaDelCandado *>> esperas(tareas.size());
        std::vector<std::atomic<bool>> terminadas(tareas.size());
        std::atomic<bool> soltado{false};
        std::vector<std::thread> hilos;
        for (size_t i = 0; i < tareas.size(); ++i)
            hilos.emplace_back([&, i] {
                try {
                    Database propia(ruta);
                    EsperaDelCandado espera(*propia.conn);
                    esperas[i] = &espera;
                    try {
                        tareas[i](propia);
                        salidas[int(i)] = QString(QLatin1String(""));
                    } catch (const ErrorValidacion &e) {
                        salidas[int(i)] = e.mensaje();
                    } catch (const std::exception &e) {
                        salidas[int(i)] = QStringLiteral("otro error: ") + QString::fromUtf8(e.what());
                    }
                    terminadas[i] = true;
                    // The count is read until the lock goes.
                    while (!soltado)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } catch (const std::exception &e) {
                    salidas[int(i)] = QStringLiteral("otro error: ") + QString::fromUtf8(e.what());
                    terminadas[i] = true;
                }
            });
        const auto todas_esperan = [&] {
            for (size_t i = 0; i < tareas.size(); ++i) {
                const EsperaDelCandado *e = esperas[i];
                if (!terminadas[i] && !(e && e->esperando()))
                    return false;
            }
            return true;
        };
        while (!todas_esperan())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        candado.conn->rollback();
        soltado = true;
        for (auto &h : hilos)
            h.join();
        return salidas;
    }
};
