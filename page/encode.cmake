# Turns the readable page (UTF-8, LF) into the page the program carries:
# GB2312, CR LF line ends, no byte-order mark.
#   cmake -DINPUT=temp.htm -DOUTPUT=out/temp.htm -P encode.cmake
execute_process(
  COMMAND iconv -f UTF-8 -t GB2312 "${INPUT}"
  OUTPUT_VARIABLE page
  RESULT_VARIABLE failed
  ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "The page cannot be written in GB2312: ${why}")
endif()
string(REPLACE "\r\n" "\n" page "${page}")
string(REPLACE "\n" "\r\n" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
