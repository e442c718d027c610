# cmake -DIN=... -DOUT=... [-DGROFF=...] -P DosText.cmake: a text file for
# the Windows ZIP with CR LF line ends; with GROFF, IN is a manual page
# and is formatted as plain Latin-1 text first (what Notepad shows as it is;
# no overstrikes, no escapes).
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tlatin1 -P-cbou ${IN}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff could not format ${IN}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
