// Keeps the interface library non-empty while it has no modules of its own.
namespace velostra_ui_interno { int enlazado = 0; }
