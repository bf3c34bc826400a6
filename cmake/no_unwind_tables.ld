/* no_unwind_tables.ld -- added to the default linker script of the product's
   executables: the DWARF unwind tables that zlib and the C runtime bring
   along are left out.

   The product is built without exceptions and without unwind tables of its
   own, and the static libgcc it links has no unwinder: the start-up code's
   frame registration (crtbegin) finds no __register_frame_info and
   registers nothing, so no code ever reads the tables. They would cost
   about 4.5 KiB of setup.exe and 2 KiB of Uninstall.exe. (Should the
   libgcc DLL ever be loaded into the process, the registration hands it a
   null table, which libgcc takes as an empty one.) */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
