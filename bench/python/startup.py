# The empty script: process start-up cost.
