import { generateEslintConfig } from '@companion-module/tools/eslint/config.mjs'

const baseConfig = await generateEslintConfig({
	enableTypescript: true,
	ignores: ['node_modules/**'],
})

export default [
	...baseConfig,
	{
		// The scripts and tests are run with node from this folder: their imports
		// of the built module and of development packages are expected.
		files: ['scripts/**/*.mjs', 'test/**/*.mjs'],
		rules: {
			'n/no-unpublished-import': 'off',
			'n/no-missing-import': 'off',
			'n/no-process-exit': 'off',
			'n/hashbang': 'off',
			// The tests run on the machine's Node.js (18 or later), which has node:test.
			'n/no-unsupported-features/node-builtins': 'off',
		},
	},
]
