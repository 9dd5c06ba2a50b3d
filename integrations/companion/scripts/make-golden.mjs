#!/usr/bin/env node
// make-golden.mjs LV4420CTL: writes test/fixtures/dry-run.json, the frames
// `lv4420ctl --dry-run` prints for every command of test/command-table.mjs.
// The encoding test compares the module with it when no controller is built.

import { execFileSync } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { GOOD_COMMANDS } from '../test/command-table.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const ctl = process.argv[2] ?? process.env.LV4420CTL
if (!ctl) {
	process.stderr.write('usage: make-golden.mjs LV4420CTL (the built controller)\n')
	process.exit(2)
}
const golden = GOOD_COMMANDS.map((words) => ({
	command: words,
	frames: execFileSync(resolve(ctl), ['--dry-run', '--', ...words], { encoding: 'utf8', cwd: root })
		.split('\n')
		.filter(Boolean),
}))
writeFileSync(
	join(root, 'test/fixtures/dry-run.json'),
	'[\n' + golden.map((g) => '\t' + JSON.stringify(g)).join(',\n') + '\n]\n',
)
process.stdout.write(`wrote ${golden.length} commands to test/fixtures/dry-run.json\n`)
