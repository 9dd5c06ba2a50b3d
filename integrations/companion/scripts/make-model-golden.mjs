#!/usr/bin/env node
// make-model-golden.mjs MODEL_GOLDEN: writes test/fixtures/model.json, what
// the controller's device model and frame queue make of the command lines of
// test/model-table.mjs (the model_golden generator's answer: its command
// table, the factory state, the state after each sequence, the frames left
// waiting of each queue case). The model test compares the module with it.

import { writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { formatFixture, runModelGolden } from '../test/support/model-golden.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const generator = process.argv[2] ?? process.env.LV4420_MODEL_GOLDEN
if (!generator) {
	process.stderr.write('usage: make-model-golden.mjs MODEL_GOLDEN (the built generator)\n')
	process.exit(2)
}
const golden = await runModelGolden(resolve(generator))
writeFileSync(join(root, 'test/fixtures/model.json'), formatFixture(golden))
process.stdout.write(
	`wrote ${golden.sequences.length} sequences and ${golden.queues.length} queue cases to test/fixtures/model.json\n`,
)
