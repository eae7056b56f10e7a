/* Prints what libdvdread reads from a DVD-Video volume (a folder holding VIDEO_TS,
   or an image), one "key=value" a line, for the IFO tests to compare with. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <stdio.h>

static void time_line(const char* key, const dvd_time_t* t) {
  printf("%s=%02x%02x%02x%02x\n", key, t->hour, t->minute, t->second, t->frame_u);
}

static void video(const char* p, const video_attr_t* v) {
  printf("%s.mpeg=%u\n%s.format=%u\n%s.aspect=%u\n%s.size=%u\n%s.cbr=%u\n%s.film=%u\n%s.letterboxed=%u\n", p,
         v->mpeg_version, p, v->video_format, p, v->display_aspect_ratio, p, v->picture_size, p, v->bit_rate, p,
         v->film_mode, p, v->letterboxed);
}

static void pgc(const char* p, const pgc_t* g) {
  printf("%s.programs=%u\n%s.cells=%u\n", p, g->nr_of_programs, p, g->nr_of_cells);
  char key[96];
  snprintf(key, sizeof key, "%s.time", p);
  time_line(key, &g->playback_time);
  for (int i = 0; g->program_map && i < g->nr_of_programs; ++i) printf("%s.map%d=%u\n", p, i, g->program_map[i]);
  for (int i = 0; g->cell_playback && i < g->nr_of_cells; ++i) {
    printf("%s.cell%d.first=%u\n%s.cell%d.last=%u\n", p, i, g->cell_playback[i].first_sector, p, i,
           g->cell_playback[i].last_sector);
    snprintf(key, sizeof key, "%s.cell%d.time", p, i);
    time_line(key, &g->cell_playback[i].playback_time);
  }
  if (g->command_tbl) printf("%s.pre=%u\n", p, g->command_tbl->nr_of_pre);
}

static void c_adt(const char* p, const c_adt_t* c) {
  if (!c) return;
  const unsigned n = (c->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
  printf("%s.vobs=%u\n%s.count=%u\n", p, c->nr_of_vobs, p, n);
  for (unsigned i = 0; i < n; ++i) printf("%s%u=%u\n", p, i, c->cell_adr_table[i].start_sector);
}

static void vobus(const char* p, const vobu_admap_t* m) {
  if (!m) return;
  const unsigned n = (m->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
  printf("%s.count=%u\n", p, n);
  for (unsigned i = 0; i < n; ++i) printf("%s%u=%u\n", p, i, m->vobu_start_sectors[i]);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  dvd_reader_t* dvd = DVDOpen(argv[1]);
  if (!dvd) return 1;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  if (!vmg) return 1;
  const vmgi_mat_t* m = vmg->vmgi_mat;
  printf("vmg.last_sector=%u\nvmg.ifo_last_sector=%u\nvmg.version=%u\nvmg.title_sets=%u\n", m->vmg_last_sector,
         m->vmgi_last_sector, m->specification_version, m->vmg_nr_of_title_sets);
  printf("vmg.provider=%.32s\nvmg.mat_end=%u\nvmg.fp_pgc=%u\nvmg.menu_vobs=%u\n", m->provider_identifier,
         m->vmgi_last_byte, m->first_play_pgc, m->vmgm_vobs);
  video("vmg.video", &m->vmgm_video_attr);
  if (vmg->first_play_pgc) pgc("vmg.fp", vmg->first_play_pgc);
  printf("vmg.titles=%u\n", vmg->tt_srpt->nr_of_srpts);
  for (int j = 0; j < vmg->tt_srpt->nr_of_srpts; ++j) {
    const title_info_t* t = &vmg->tt_srpt->title[j];
    printf("vmg.t%d.angles=%u\nvmg.t%d.ptts=%u\nvmg.t%d.vts=%u\nvmg.t%d.ttn=%u\nvmg.t%d.start=%u\n", j, t->nr_of_angles,
           j, t->nr_of_ptts, j, t->title_set_nr, j, t->vts_ttn, j, t->title_set_sector);
  }
  for (int n = 1; n <= m->vmg_nr_of_title_sets; ++n) {
    ifo_handle_t* vts = ifoOpen(dvd, n);
    if (!vts) continue;
    const vtsi_mat_t* v = vts->vtsi_mat;
    char p[64];
    printf("vts%d.last_sector=%u\nvts%d.ifo_last_sector=%u\nvts%d.menu_vobs=%u\nvts%d.title_vobs=%u\n", n,
           v->vts_last_sector, n, v->vtsi_last_sector, n, v->vtsm_vobs, n, v->vtstt_vobs);
    printf("vts%d.mat_end=%u\nvts%d.category=%u\n", n, v->vtsi_last_byte, n, v->vts_category);
    snprintf(p, sizeof p, "vts%d.video", n);
    video(p, &v->vts_video_attr);
    const vts_ptt_srpt_t* ptt = vts->vts_ptt_srpt;
    printf("vts%d.ptt.titles=%u\n", n, ptt->nr_of_srpts);
    for (int t = 0; t < ptt->nr_of_srpts; ++t)
      for (int k = 0; k < ptt->title[t].nr_of_ptts; ++k)
        printf("vts%d.ptt%d.%d=%u/%u\n", n, t, k, ptt->title[t].ptt[k].pgcn, ptt->title[t].ptt[k].pgn);
    printf("vts%d.pgcs=%u\n", n, vts->vts_pgcit->nr_of_pgci_srp);
    for (int i = 0; i < vts->vts_pgcit->nr_of_pgci_srp; ++i) {
      snprintf(p, sizeof p, "vts%d.pgc%d", n, i);
      pgc(p, vts->vts_pgcit->pgci_srp[i].pgc);
    }
    if (vts->pgci_ut) printf("vts%d.menu.units=%u\n", n, vts->pgci_ut->nr_of_lus);
    for (int u = 0; vts->pgci_ut && u < vts->pgci_ut->nr_of_lus; ++u)
      printf("vts%d.menu.u%d.pgcs=%u\n", n, u, vts->pgci_ut->lu[u].pgcit->nr_of_pgci_srp);
    snprintf(p, sizeof p, "vts%d.cadt", n);
    c_adt(p, vts->vts_c_adt);
    snprintf(p, sizeof p, "vts%d.vobu", n);
    vobus(p, vts->vts_vobu_admap);
    snprintf(p, sizeof p, "vts%d.menu.cadt", n);
    c_adt(p, vts->menu_c_adt);
    snprintf(p, sizeof p, "vts%d.menu.vobu", n);
    vobus(p, vts->menu_vobu_admap);
    if (vts->vts_tmapt) {
      printf("vts%d.tmaps=%u\n", n, vts->vts_tmapt->nr_of_tmaps);
      for (int i = 0; i < vts->vts_tmapt->nr_of_tmaps; ++i) {
        const vts_tmap_t* tm = &vts->vts_tmapt->tmap[i];
        printf("vts%d.tmap%d.unit=%u\nvts%d.tmap%d.count=%u\n", n, i, tm->tmu, n, i, tm->nr_of_entries);
        for (int e = 0; e < tm->nr_of_entries; ++e) printf("vts%d.tmap%d.e%d=%u\n", n, i, e, tm->map_ent[e]);
      }
    }
    ifoClose(vts);
  }
  ifoClose(vmg);
  DVDClose(dvd);
  return 0;
}
