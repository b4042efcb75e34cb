# A batch run whose distribution lacks the interface DLL: the step says so, and the run
# goes on by itself.
answer ok contains "Could not copy the file wnAspi32.dll to C:\\WINNT\\system32\\wnAspi32.dll"
