# Unlike MSVC, MinGW does not export the implicit assignment operators of an exported record unless they are named.
set(definitions "EXPORTS\n")
foreach(record IVexaException VexaException VexaBufID_I VexaClientData VexaClientProcs VexaDecOpt VexaEncOpt
        VexaImageDataParms VexaImageDataProcs VexaMemFuncs VexaMemFuncsEx VexaStreamProcs VexaStreamProcsEx
        VexaUserActions)
    string(LENGTH ${record} length)
    string(APPEND definitions "_ZN${length}${record}aSERKS_\n_ZN${length}${record}aSEOS_\n")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/assignments.def CONTENT "${definitions}")
target_sources(vexa PRIVATE ${PROJECT_BINARY_DIR}/assignments.def)
