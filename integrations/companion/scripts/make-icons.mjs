#!/usr/bin/env node
// make-icons.mjs [LVARTGEN]: draws the layout buttons' pictures with the
// project's artwork generator (the same mode-button pictures the panel shows)
// and writes them as 72 × 72 PNGs, icons/layout-CODE-on.png and -off.png,
// which are checked in. LVARTGEN is the generator program (the build's
// lvartgen; default $LV_ARTGEN, then ../../build/lvartgen).
//
// The picture fills the upper part of the button; the lower part is left for
// the button's text (the layout's name).

import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { fitInto, readBmp, writePng } from './png.mjs'
import { ensureBuilt } from './build-once.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const artgen = resolve(process.argv[2] ?? process.env.LV_ARTGEN ?? join(root, '../../build/lvartgen'))
if (!existsSync(artgen)) {
	process.stderr.write(`make-icons.mjs: no artwork generator at ${artgen} (build the lvartgen target)\n`)
	process.exit(1)
}

await ensureBuilt()
const { LAYOUT_CODES, layoutFamilyOf } = await import('../dist/protocol/tables.js')

const work = mkdtempSync(join(tmpdir(), 'lv-icons-'))
try {
	execFileSync(artgen, [work], { stdio: ['ignore', 'ignore', 'inherit'] })
	for (const code of LAYOUT_CODES) {
		const family = layoutFamilyOf(code)
		const variant = String(code - family.firstCode + 1).padStart(2, '0')
		for (const state of ['on', 'off']) {
			const bmp = readBmp(readFileSync(join(work, 'images/mode_btn', `mode_${family.windows}_${variant}_${state}.bmp`)))
			const png = writePng(fitInto(bmp, 72, 72, 66, 50, 4))
			writeFileSync(join(root, 'icons', `layout-${code}-${state}.png`), png)
		}
	}
	process.stdout.write(`wrote ${LAYOUT_CODES.length * 2} pictures to ${join(root, 'icons')}\n`)
} finally {
	rmSync(work, { recursive: true, force: true })
}
