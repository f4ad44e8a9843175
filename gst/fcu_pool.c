/*
 * The element's threads, lent to the library as its executor. A pool of
 * N threads is the streaming thread and N - 1 threads of an exclusive
 * GThreadPool, started with the pool and kept until it is freed. A pass of
 * the library hands each helper the pass's record; every helper and the
 * calling thread take the next task index until none is left, and the call
 * returns once every helper has let go of the record, which lives on the
 * caller's stack.
 */
#include "fcucorrect.h"

struct GstFcuPool {
    GThreadPool *threads;
    gint helpers;
};

typedef struct {
    FCU_TASK_PFN task;
    void *arg;
    gint count;
    gint next; /* atomic: the next task index to take */
    GMutex lock;
    GCond done;
    gint running; /* helpers yet to let go of the record, under lock */
} GstFcuPass;

static void gst_fcu_pass_work(GstFcuPass *pass)
{
    gint i;

    for (i = g_atomic_int_add(&pass->next, 1); i < pass->count; i = g_atomic_int_add(&pass->next, 1)) {
        pass->task(pass->arg, (int32_t)i);
    }
}

static void gst_fcu_helper(gpointer data, gpointer user_data)
{
    GstFcuPass *pass = (GstFcuPass *)data;

    (void)user_data;
    gst_fcu_pass_work(pass);
    g_mutex_lock(&pass->lock);
    if (--pass->running == 0) {
        g_cond_signal(&pass->done);
    }
    g_mutex_unlock(&pass->lock);
}

GstFcuPool *gst_fcu_pool_new(gint threads)
{
    GstFcuPool *pool;
    GError *error = NULL;

    if (threads < 2) {
        return NULL;
    }
    pool = g_new0(GstFcuPool, 1);
    pool->helpers = threads - 1;
    pool->threads = g_thread_pool_new(gst_fcu_helper, NULL, pool->helpers, TRUE, &error);
    if (pool->threads == NULL) {
        g_clear_error(&error);
        g_free(pool);
        return NULL;
    }
    return pool;
}

void gst_fcu_pool_free(GstFcuPool *pool)
{
    if (pool == NULL) {
        return;
    }
    /* No pass is running: every helper is idle, and this waits for them to end. */
    g_thread_pool_free(pool->threads, FALSE, TRUE);
    g_free(pool);
}

void gst_fcu_pool_run(void *ctx, FCU_TASK_PFN task, void *arg, int32_t count)
{
    GstFcuPool *pool = (GstFcuPool *)ctx;
    GstFcuPass pass;
    gint helpers;
    gint i;

    if (count <= 0) {
        return;
    }
    pass.task = task;
    pass.arg = arg;
    pass.count = count;
    pass.next = 0;
    g_mutex_init(&pass.lock);
    g_cond_init(&pass.done);
    helpers = MIN(pool->helpers, count - 1);
    pass.running = helpers;
    for (i = 0; i < helpers; i++) {
        if (!g_thread_pool_push(pool->threads, &pass, NULL)) {
            /* Not handed out: the tasks are left to the others. */
            g_mutex_lock(&pass.lock);
            pass.running--;
            g_mutex_unlock(&pass.lock);
        }
    }
    gst_fcu_pass_work(&pass);
    g_mutex_lock(&pass.lock);
    while (pass.running > 0) {
        g_cond_wait(&pass.done, &pass.lock);
    }
    g_mutex_unlock(&pass.lock);
    g_cond_clear(&pass.done);
    g_mutex_clear(&pass.lock);
}
