# Read by CTest after the tests discovered in the executables (see CMakeLists.txt).
set_tests_properties(
    SalidaReporte.DiezMilRenglonesDanUnPdfDeVariasPaginasConMemoriaAcotada
    ImportacionInterrumpida.MatarloYVolverAImportarDejaTodoExacto
    Inventario.ElReporteDeDiezMilVariantesSaleEnPaginas
    PROPERTIES TIMEOUT 360)
