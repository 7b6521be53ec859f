# The compiler's common warnings for our own targets (never for third-party
# code, whose headers come in as system includes). A dev build prints none;
# they are not errors, so a newer compiler's new warnings cannot break a build.
#
# GCC before 14 also reports every member a designated initializer leaves
# out, which is how change records are written here ({.tipo = t} changes
# the type and keeps the rest); there the missing-initializer warning is off,
# and Clang and newer GCC still check positional initializers.
function(tessuro_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,14>>:-Wno-missing-field-initializers>)
endfunction()
